#!/bin/sh
# /opt/enigma-bbs/doors/vandrel.sh DROPFILE: Vandrel as an ENiGMA½ door, given the drop file's path
cd "$(dirname "$1")" || exit 0
exec vandrel --screen=cp437 /opt/enigma-bbs/VANDREL.CFG
