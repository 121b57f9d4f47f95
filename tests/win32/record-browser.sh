#!/bin/sh
# Stands in for the desktop's browser under Wine: records the addresses it
# is asked to open in kelvo-browser.log of the Wine prefix.
printf '%s\n' "$*" >>"${WINEPREFIX:?}/kelvo-browser.log"
