#!/bin/sh
# The program carries its manifest and its version information, and that
# version is the project's: in the numbers Windows compares and in the
# strings its file properties show, beside the name, description and
# copyright.
#   version_resource_test.sh OBJDUMP EXE MAJOR.MINOR.PATCH
set -eu
objdump=$1
exe=$2
version=$3

# The resource types at the top of the tree: 16 the version, 24 the manifest.
types=$("$objdump" -p "$exe" | sed -n '/^The .rsrc Resource Directory section:/,$p' |
    sed -n 's/^[0-9a-f]*   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')
[ "$types" = "10 18 " ] || { echo "resource types (hex): $types, not 10 18"; exit 1; }

# VS_FIXEDFILEINFO: its signature and layout, then the file's and the
# product's version as two 32-bit words each, little-endian.
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
IFS=. read -r major minor patch <<END
$version
END
words=$(le32 $((major << 16 | minor)))$(le32 $((patch << 16)))
fixed="bd04effe00000100$words$words"
od -An -v -tx1 "$exe" | tr -d ' \n' | grep -q "$fixed" || { echo "no fixed version $version ($fixed)"; exit 1; }

# The strings, each the line after its key.
value() { strings -el "$exe" | awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }'; }
check() { # key expected
    got=$(value "$1")
    [ "$got" = "$2" ] || { echo "$1 is '$got', not '$2'"; exit 1; }
}
check FileVersion "$version"
check ProductVersion "$version"
check ProductName unbrace
check OriginalFilename unbrace.exe
check FileDescription "Strips brace-enclosed text out of a text file"
value LegalCopyright | grep -q "^Copyright (c) .* the unbrace authors; MIT licence" ||
    { echo "LegalCopyright is '$(value LegalCopyright)'"; exit 1; }
echo "unbrace.exe carries version $version"
