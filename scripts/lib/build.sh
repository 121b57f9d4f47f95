# Configures and builds one build tree: kelvo_build <dir> [cmake args...]
kelvo_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
