#!/bin/sh
# Runs a Wine loader with the address space laid out without randomisation.
#   wine-loader.sh LOADER [ARGUMENTS...]
# Debian's Wine starts without a preloader, so the kernel puts the loader's
# heap anywhere in the gigabyte above it, now and then over the page that
# Windows programs expect at 0x7ffe0000 (the shared user data). The heap
# holds 0x21000 bytes when Wine maps that page, so 33 of the 262,144 pages
# the heap can start at cover it: about one start in 8,000 then ends at
# once with status 1 ("failed to map the shared user data", which
# WINEDEBUG=-all hides). Laid out without randomisation, the heap follows
# the loader directly, clear of that page.
exec setarch "$(uname -m)" -R "$@"
