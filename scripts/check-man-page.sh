#!/bin/sh
# Renders a manual page and fails on any warning of man or groff.
command -v man >/dev/null || { echo "man is not installed"; exit 77; }
warnings=$(MANWIDTH=80 man -l --warnings=w "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q "^NAME" || { echo "nothing rendered"; exit 1; }
