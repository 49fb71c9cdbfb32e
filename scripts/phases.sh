# Sourced by the CI scripts: `phase NAME COMMAND...` runs the command and prints how long it took; a phase
# of the same name run again adds to it. The lines go to standard error, and to $VELQUIN_PHASE_LOG when
# set, so that .ci/run can list every phase at the end.
phase() {
  local name=$1
  shift
  local start=$SECONDS status=0
  "$@" || status=$?
  local took=$((SECONDS - start))
  printf '== phase %s: %d min %02d s%s\n' "$name" $((took / 60)) $((took % 60)) \
    "$([[ $status -eq 0 ]] || echo " (failed, exit $status)")" >&2
  if [[ -n ${VELQUIN_PHASE_LOG:-} ]]; then
    printf '%s\t%d\t%d\n' "$name" "$took" "$status" >>"$VELQUIN_PHASE_LOG"
  fi
  return "$status"
}
