#!/bin/sh
# The man page formats without a single groff warning: man_page_test.sh PAGE
set -u
warnings=$(groff -ww -man -z "$1" 2>&1) || { printf '%s\n' "$warnings"; exit 1; }
if [ -n "$warnings" ]; then
    printf 'groff warns about %s:\n%s\n' "$1" "$warnings"
    exit 1
fi
