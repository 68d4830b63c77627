# Sourced by the compositors' harnesses (with-sway.sh, with-kwin.sh, with-gnome.sh): what they
# share to run a session and its command as an ordinary user, since compositors refuse root.

# Sets user and as_user (the command prefix that runs as that user): as root (CI) the system user
# $1, made once with no home of its own (HOME is the run's) and no login; else the caller.
become_session_user() {
  user=$1
  if [ "$(id -u)" -eq 0 ]; then
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" || exit 1
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    # Xwayland's sockets go to the shared X socket folder, which root may not have made yet.
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  else
    user=$(id -un)
    as_user=()
  fi
}

# Copies each of copies[] into $RUN/bin, where the user can read it (files land side by side), and
# sets command to the arguments with every word that names a copied path, alone or as the value
# of NAME=PATH, replaced by the copy's path.
copy_for_user() {
  declare -gA copied=()
  local path dest word
  for path in "${copies[@]}"; do
    [ -e "$path" ] || { echo "$0: no such file: $path" >&2; exit 2; }
    dest="$RUN/bin/$(basename "$path")"
    cp -a "$path" "$dest" || exit 1
    copied["$path"]=$dest
  done
  command=()
  for word in "$@"; do
    if [[ "$word" =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.+)$ ]] && [ -n "${copied[${BASH_REMATCH[2]}]:-}" ]; then
      command+=("${BASH_REMATCH[1]}=${copied[${BASH_REMATCH[2]}]}")
    else
      command+=("${copied[$word]:-$word}")
    fi
  done
}

# Stops pids[], last started first: TERM, up to 3 s for them to go, then KILL.
stop_pids() {
  local i p alive
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for _ in $(seq 30); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
}
