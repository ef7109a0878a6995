#!/usr/bin/env bash
# Prints an apt source list of "deb-src" lines for the Debian archive entries that the machine's apt
# is configured with, for this release only (its suite and suite-updates, suite-security, ...),
# read from both the one-line (*.list) and the deb822 (*.sources) formats. Other archives (a
# vendor's repository, say) are left out: they usually publish no sources.
#
# Usage: debian-source-list.sh [APT_ETC_DIR [OS_RELEASE_FILE]]   (defaults: /etc/apt, /etc/os-release)
# Only reads those files. Exits non-zero when it finds no entry.
set -euo pipefail

apt_etc=${1:-/etc/apt}
os_release=${2:-/etc/os-release}

# shellcheck disable=SC1090
codename=$(. "$os_release" && echo "${VERSION_CODENAME:-}")
if [[ -z "$codename" ]]; then
  echo "debian-source-list: no VERSION_CODENAME in $os_release" >&2
  exit 1
fi

one_line=() deb822=()
for f in "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list; do
  [[ -f "$f" ]] && one_line+=("$f")
done
for f in "$apt_etc"/sources.list.d/*.sources; do
  [[ -f "$f" ]] && deb822+=("$f")
done

lines() {
  if ((${#one_line[@]})); then
    # deb [option=value ...] URI suite component...   (a comment may follow)
    awk -v codename="$codename" '
      { sub(/#.*/, "") }
      $1 == "deb" {
        options = ""; i = 2
        if ($2 ~ /^\[/) {
          while (i <= NF) { options = options (options == "" ? "" : " ") $i; if ($i ~ /\]$/) break; i++ }
          i++
        }
        uri = $i; suite = $(i + 1)
        if (suite != codename && index(suite, codename "-") != 1) next
        line = "deb-src " (options == "" ? "" : options " ") uri " " suite
        for (j = i + 2; j <= NF; j++) line = line " " $j
        print line
      }' "${one_line[@]}"
  fi

  if ((${#deb822[@]})); then
    # Stanzas are separated by blank lines; continuation lines (an embedded key) start with a blank.
    awk -v codename="$codename" '
      function flush(   n, u, s, uris, suites, opts) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          opts = (signed ~ /^\// ? "[signed-by=" signed "] " : "")
          n = split(uri_list, uris, " ")
          split(suite_list, suites, " ")
          for (u = 1; u <= n; u++)
            for (s in suites)
              if (suites[s] == codename || index(suites[s], codename "-") == 1)
                print "deb-src " opts uris[u] " " suites[s] " " components
        }
        types = uri_list = suite_list = components = signed = enabled = ""
      }
      FNR == 1 { flush() }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[^ \t]/ {
        key = tolower($1); sub(/:$/, "", key)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uri_list = value
        else if (key == "suites") suite_list = value
        else if (key == "components") components = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { flush() }' "${deb822[@]}"
  fi
}

result=$(lines | sort -u)
if [[ -z "$result" ]]; then
  echo "debian-source-list: no Debian archive entry for $codename under $apt_etc" >&2
  exit 1
fi
printf '%s\n' "$result"
