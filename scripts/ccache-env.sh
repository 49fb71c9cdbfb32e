# Sourced by every script that builds, and by the compiler launcher: the compiler cache lives in the user's
# cache folder, not in the clone, so that every clone and tree of the project on this machine (a
# developer's, CI's fresh one) is served from it. Paths inside the clone are hashed relative to it, so a
# file compiled in one clone is a hit in another.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velquin/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export CCACHE_NOHASHDIR=true
# Depend mode takes the headers a file read from the compiler's own list (-MD) instead of running the
# preprocessor once more for every file it has not seen: a cold build costs about what it costs uncached.
export CCACHE_DEPEND=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A precompiled header is known by the checksum scripts/ccache-launch writes beside it.
export CCACHE_PCH_EXTSUM=true
