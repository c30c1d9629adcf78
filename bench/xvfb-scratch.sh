# Sourced by the benchmark scripts that run the program: a scratch folder removed on exit, a private
# Xvfb display, private HOME and XDG folders, and a program folder $app holding a copy of $program
# ($app/vorlo) set up as by a user who has run it before: no wizard and a fresh chart cache, so no
# network is asked at start. Songs are saved to $songs.
# Needs $program; sets $scratch, $app, $songs, $display and DISPLAY. A script with more to end on
# exit sets its own EXIT trap and calls scratch_cleanup from it.
scratch=$(mktemp -d /tmp/vorlo-bench.XXXXXX)
xvfb_pid=
scratch_cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap scratch_cleanup EXIT

# A display of our own.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done

export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
app=$scratch/app
songs=$scratch/songs
mkdir -p "$app/Cache" "$songs"
cp "$program" "$app/vorlo"
printf '[Config]\nShow_Wiz=0\nAutoPlay=0\nUpdateTime=30\nLastTime=%s\nSaveDir=%s\n' \
  "$(date '+%Y-%m-%d %H:%M:%S')" "$songs" > "$app/config.ini"
for n in 0 1 2 3 4 5 6 7 8 9; do
  printf '[List]\nsong one=\nsong two=\n\n[song one]\nSinger=a\nSUrl=http://127.0.0.1:9/x\n' > "$app/Cache/Top$n.ini"
done
