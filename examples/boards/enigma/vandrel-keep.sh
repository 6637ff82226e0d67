#!/bin/sh
# /opt/enigma-bbs/doors/vandrel-keep.sh DROPFILE NODE: the door's pre-command, keeps a copy for --check
mkdir -p "/opt/enigma-bbs/lastcallers/kept/node$2" && cp "$1" "/opt/enigma-bbs/lastcallers/kept/node$2/"
