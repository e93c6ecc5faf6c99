# Sourced by run-demo.sh, run-shared.sh and screenshots.sh: the two simulated matrices of the
# demo catalogue, each with some routes and stored presets:
#   "网口演示矩阵" on 127.0.0.1:5555 and "串口演示矩阵" on a pty linked as <ports>/COM1.
# start_demo_sims <bin> <ports folder> <log folder> starts both; start_demo_net_sim and
# start_demo_serial_sim one each; stop_demo_sims stops every one started.

demo_sim_pids=()

stop_demo_sims() {
  local pid
  for pid in "${demo_sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${demo_sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  demo_sim_pids=()
}

start_demo_sim() { # bin, log, args...
  local bin=$1 log=$2; shift 2
  "$bin/matrix-sim" "$@" >"$log" 2>&1 &
  local pid=$!
  demo_sim_pids+=("$pid")
  for _ in $(seq 1 100); do
    if grep -qE '^(listening|pty)' "$log" 2>/dev/null; then
      echo "matrix-sim (pid $pid): $(grep -E '^(listening|pty)' "$log" | head -1)"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      echo "matrix-sim failed (is port 5555 taken by another demo?)" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "matrix-sim did not become ready" >&2
  return 1
}

# The demo's network matrix, "网口演示矩阵" on 127.0.0.1:5555: routed one input per output,
# with a few presets stored (their descriptions are in store/demo/ScreenDescDB.sql); the
# commands after --apply build the other scenes and recall the one it shows at start.
start_demo_net_sim() { # bin, log
  start_demo_sim "$1" "$2" --inputs 16 --outputs 16 --audio --vca --tcp-port 5555 \
    --route-diagonal --stored-presets 1 \
    --apply "0003V0003A0003C02K" --apply "0001V0001A0001C03K" --apply "01P"
}

# The demo's serial matrix, "串口演示矩阵", on a pty linked as <ports folder>/COM1.
start_demo_serial_sim() { # bin, ports folder, log
  start_demo_sim "$1" "$3" --inputs 8 --outputs 8 --audio --pty-link "$2/COM1" \
    --route-diagonal --stored-presets 2 --apply "0001C01K" --apply "02P"
}

start_demo_sims() { # bin, ports folder, log folder
  local bin=$1 ports=$2 logs=$3
  start_demo_net_sim "$bin" "$logs/net.log" || return 1
  start_demo_serial_sim "$bin" "$ports" "$logs/serial.log" || return 1
}
