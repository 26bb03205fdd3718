#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Includes among the components run down the class tree only: a class's files include no
# header of a class derived from it, and the form's files include no control but its own
# bases. The libraries' include views keep the layers apart; this keeps the order inside one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A parents=() classes_of=()
for header in toolkit/*.h; do
    while read -r name bases; do
        classes_of[$header]+=" $name"
        parents[$name]=$bases
    done < <(sed -n 's/^class \(T[A-Za-z0-9]*\) *: *\(.*\) {$/\1 \2/p' "$header" \
        | sed 's/public //g; s/,/ /g; s/toolkit::[A-Za-z]*//g')
done

# A class head the reading above cannot take would leave its class out of the tree unnoticed.
unread=$(grep -Hn '^class T' toolkit/*.h | grep -Ev ':class T[A-Za-z0-9]*( *: *.*)? \{$|:class T[A-Za-z0-9]*;$' || true)
if [ -n "$unread" ]; then
    echo "include_rule.sh reads class heads on one line, \"class TName : public TBase {\"; not these:" >&2
    echo "$unread" >&2
    exit 1
fi

# True when $1 derives from $2, at any depth.
derives() {
    local base
    for base in ${parents[$1]:-}; do
        [ "$base" = "$2" ] && return 0
        derives "$base" "$2" && return 0
    done
    return 1
}

failed=0
for file in toolkit/*.h toolkit/*.cpp; do
    # A source file without a header of its own is a part of the unit its name begins with
    # (form_presentation.cpp of form.h).
    unit=${file%.*}.h
    [ -e "$unit" ] || unit=${file%_*}.h
    own=${classes_of[$unit]:-}
    for included in $(sed -n 's/^#include "\(toolkit\/[a-z_]*\.h\)"$/\1/p' "$file"); do
        [ "$included" = "$unit" ] && continue
        for class in ${classes_of[$included]:-}; do
            for mine in $own; do
                if derives "$class" "$mine"; then
                    echo "$file includes $included: $class derives from $mine" >&2
                    failed=1
                fi
            done
            if [ "$unit" = toolkit/form.h ] && derives "$class" TControl && ! derives TForm "$class"; then
                echo "$file includes $included: the form includes no control ($class)" >&2
                failed=1
            fi
        done
    done
done
exit $failed
