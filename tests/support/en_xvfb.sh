#!/bin/sh
# Runs a command on a virtual screen of its own (see xvfb.sh), stops the screen after it and
# passes on the command's status.
# Usage: en_xvfb.sh "XVFB OPTIONS" command [argument...]
set -u
. "$(dirname "$0")/xvfb.sh"
options=$1
shift
trap xvfb_stop EXIT
trap 'exit 1' HUP INT TERM
# The options are separate words.
# shellcheck disable=SC2086
xvfb_start $options || exit 1
status=0
"$@" || status=$?
exit $status
