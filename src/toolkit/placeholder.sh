#!/bin/sh
echo "ERROR: $(basename "$0") is not part of this build yet"
echo "why  : the toolkit folder holds a placeholder in its place"
echo "next : the steps that need it stop here until it is built"
exit 1
