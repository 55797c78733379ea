# run-match's check of the logs (sourced): every route a device calls is
# served, and every id it looks up is in the data set.
#
#   check_logs BACKEND_LOG DEVICE_LOG...
#
# prints a line for each route the backend answered "no such route" (with
# how many times), then each line that shows a 404 code ("CV-404", or
# "404 / its message" as the requestors log a failure) or an id missing from
# a device's catalogues; returns 1 when any of it counts. Routes under a
# prefix of NOT_SERVED_YET (space-separated) are named but do not count.
check_logs() {
  local backend=$1; shift
  local failed=0 count route prefix known missing
  while read -r count route; do
    [ -n "$route" ] || continue
    known=""
    for prefix in ${NOT_SERVED_YET:-}; do
      if [ "${route#"$prefix"}" != "$route" ]; then known=1; fi
    done
    if [ -n "$known" ]; then
      echo "== not served yet: $route ($count requests answered 404)"
    else
      echo "the backend does not serve the route $route ($count requests answered 404)"; failed=1
    fi
  done < <(sed -n 's/.* route "\([^"]*\)".*no such route.*/\1/p' "$backend" | sort | uniq -c)
  # A bare 404 may be a tick or a round trip: only codes count. A route's own
  # 404 is counted above, by its route.
  missing=$(grep -hE 'CV-([A-Z]+-)?404([^0-9]|$)|(^|[ :])404 /|in the catalogue|not in the [a-z ]*catalogue' \
              "$backend" "$@" 2>/dev/null | grep -v 'no such route' || true)
  if [ -n "$missing" ]; then
    echo "a 404 or an unknown id in the logs:"; sort <<<"$missing" | uniq -c | sort -rn | head -n 20; failed=1
  fi
  return $failed
}
