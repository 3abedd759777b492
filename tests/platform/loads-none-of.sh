#!/bin/sh
# Usage: loads-none-of.sh PATTERN BINARY...
# Fails when a binary loads a library whose name matches the extended regular
# expression PATTERN, or when ldd cannot list what it loads.
set -eu
pattern=$1
shift
for binary in "$@"; do
  loads=$(ldd "$binary")
  if ! printf '%s\n' "$loads" | grep -q 'libc\.so'; then
    echo "$binary: ldd listed no C library:"
    printf '%s\n' "$loads"
    exit 1
  fi
  if printf '%s\n' "$loads" | grep -E "$pattern"; then
    echo "$binary loads the libraries above"
    exit 1
  fi
done
