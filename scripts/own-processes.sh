# Sourced by scripts that start servers and clients in the background: they
# signal and wait for only their own jobs that are still running. A pid kept
# after its process ended names nothing of ours: pids wrap within minutes on
# a busy machine, and a kill sent to an old pid may end another run's server.
# The shell itself knows which of its jobs still run (`jobs -pr`); it has
# reaped the others and tells their exit codes to `wait`.

# Whether PID is one of this shell's jobs and still running.
own_running() {
  local pid
  for pid in $(jobs -pr); do [ "$pid" = "$1" ] && return 0; done
  return 1
}

# Sends SIGNAL to PID if it is still one of ours and running.
signal_own() {  # signal_own SIGNAL PID
  own_running "$2" || return 0
  kill "-$1" "$2" 2>/dev/null || true
}

# Asks PID to end (SIGTERM) if it still runs, gives it SECONDS, then SIGKILL;
# false when it had to be killed.
end_own() {  # end_own PID SECONDS
  own_running "$1" || return 0
  kill -TERM "$1" 2>/dev/null || true
  local deadline=$((SECONDS + $2))
  while own_running "$1"; do
    if [ $SECONDS -ge "$deadline" ]; then
      kill -KILL "$1" 2>/dev/null || true
      return 1
    fi
    sleep 0.2
  done
  return 0
}

# Ends every job still running and waits for all of them.
end_own_processes() {
  local pid
  for pid in $(jobs -pr); do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
