#!/usr/bin/env bash
# Generates the demo music service's catalogue into a folder outside the source tree:
# tones made with ffmpeg (MP3, WMA, RM and one Flash file), GBK LRC lyrics, and the manifest
# catalogue.tsv that vorlo-demo-service reads. Deterministic; runs once (a complete catalogue of
# this version is left alone).
#
#   scripts/make-demo-catalogue.sh [FOLDER]     default: $XDG_CACHE_HOME/vorlo-demo or ~/.cache/vorlo-demo
set -euo pipefail
src="$(cd "$(dirname "$0")/../tools/demo-service" && pwd)"
dir="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlo-demo}"
version=1
stamp=".vorlo-demo-catalogue-v$version"

if [ -f "$dir/$stamp" ] && [ -f "$dir/catalogue.tsv" ]; then
  echo "demo catalogue: $dir is complete"
  exit 0
fi
command -v ffmpeg >/dev/null || { echo "demo catalogue: ffmpeg is missing (scripts/setup.sh installs it)" >&2; exit 1; }
command -v iconv >/dev/null || { echo "demo catalogue: iconv is missing" >&2; exit 1; }

# Build beside the target and move it into place at the end, so a stopped run leaves no half catalogue.
mkdir -p "$(dirname "$dir")"
work="$(mktemp -d "$dir.partial.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/media" "$work/lrc"
echo "demo catalogue: generating into $dir (about half a minute)"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# A soft two-voice tone with a slow swell; each song gets its own pitch.
tone() {  # frequency seconds
  local f=$1 d=$2
  echo "aevalsrc=0.25*sin(2*PI*$f*t)*(0.7+0.3*sin(2*PI*0.5*t))+0.1*sin(2*PI*$f*1.5*t)|0.25*sin(2*PI*$f*1.25*t)*(0.7+0.3*sin(2*PI*0.5*t+1))+0.1*sin(2*PI*$f*2*t):s=44100:d=$d"
}

make_media() {  # id format frequency title singer album
  local id=$1 format=$2 f=$3 title=$4 singer=$5 album=$6
  local tags=(-metadata "title=$title" -metadata "artist=$singer" -metadata "album=$album")
  case $format in
    # MP3s stay above the program's default minimum of 3.0 MB; WMA and RM above 1.0 MB; Flash above 0.2 MB.
    mp3) ff -f lavfi -i "$(tone "$f" 90)" -c:a libmp3lame -b:a 320k "${tags[@]}" "$work/media/$id.mp3" ;;
    wma) ff -f lavfi -i "$(tone "$f" 60)" -c:a wmav2 -b:a 160k "${tags[@]}" "$work/media/$id.wma" ;;
    rm)  ff -f lavfi -i "$(tone "$f" 60)" -c:a ac3 -b:a 192k "${tags[@]}" -f rm "$work/media/$id.rm" ;;
    swf) ff -f lavfi -i "testsrc=s=320x240:r=12:d=10" -f lavfi -i "sine=f=$f:d=10" \
            -c:v flv1 -b:v 200k -c:a libmp3lame -ar 22050 -b:a 64k -f swf "$work/media/$id.swf" ;;
  esac
}

# Lyrics: standard [mm:ss.xx] tags, a header, a chorus with two time tags, some Latin letters.
make_lrc() {  # id title singer album offset seconds
  local id=$1 title=$2 singer=$3 album=$4 offset=$5 seconds=$6
  local lines=("风吹过窗前的小路" "带走了昨天的温度" "Oh 我还在等你回来" "星光照亮回家的路"
               "雨落在安静的街头" "我把心事轻轻说出" "La La La 一起唱吧" "明天依然会有阳光")
  {
    printf '[ti:%s]\r\n[ar:%s]\r\n[al:%s]\r\n[by:vorlo demo]\r\n' "$title" "$singer" "$album"
    [ "$offset" != 0 ] && printf '[offset:%s]\r\n' "$offset"
    printf '[00:00.50]%s - %s\r\n' "$title" "$singer"
    local step=$(( (seconds - 10) / 10 )) t=5 i
    for i in 0 1 2 3 4 5 6 7; do
      printf '[%02d:%02d.%02d]%s\r\n' $((t / 60)) $((t % 60)) $(( (i * 37) % 100 )) "${lines[$i]}"
      t=$((t + step))
    done
    printf '[%02d:%02d.00][%02d:%02d.50]%s\r\n' $((t / 60)) $((t % 60)) $(((t + step) / 60)) $(((t + step) % 60)) "副歌：$title"
  } | iconv -f UTF-8 -t GB18030 > "$work/lrc/$id.lrc"
}

manifest="$work/catalogue.tsv"
{
  echo "# vorlo demo catalogue v$version, made by scripts/make-demo-catalogue.sh"
  grep -v '^#' "$src/mirrors.tsv" | while IFS=$'\t' read -r name speed behaviour; do
    printf 'mirror\t%s\t%s\t%s\n' "$name" "$speed" "$behaviour"
  done
} > "$manifest"

freq=220
mp3s=()
while IFS=$'\t' read -r id format title singer album mirrors charts lyrics; do
  case $id in ''|'#'*) continue ;; esac
  make_media "$id" "$format" "$freq" "$title" "$singer" "$album"
  freq=$((freq + 30))
  lrc=-
  if [ "$lyrics" != - ]; then
    make_lrc "$id" "$title" "$singer" "$album" "$lyrics" "$([ "$format" = mp3 ] && echo 90 || echo 60)"
    lrc="lrc/$id.lrc"
  fi
  [ "$format" = mp3 ] && mp3s+=("media/$id.mp3")
  printf 'song\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
    "$id" "$format" "media/$id.$format" "$title" "$singer" "$album" "$mirrors" "$charts" "$lrc" >> "$manifest"
done < "$src/songs.tsv"

# Chart 0 is a top 500: the catalogue's MP3s and filler songs that share their tones.
# Every twelfth filler stands in the chart without its singer.
first=(春风 夏夜 秋雨 冬雪 星空 海边 山谷 城市 故乡 远方 青春 梦想 花开 月色 微风 晨光 黄昏 雨后 雪夜 河畔 草原 沙漠 森林 灯火 归途)
second=(的歌 之恋 往事 物语 心愿 旋律 回忆 故事 恋曲 誓言 小夜曲 进行曲 随想 独白 思念 时光 印记 飞翔 告白 守候)
singers=(张明 王芳 李静 刘洋 陈晨 杨帆 赵磊 黄莺 周杰 吴敏 徐涛 孙悦 胡歌手 朱雨 高山 林海 何欢 郭峰 马骏 罗兰)
n=0
for a in "${first[@]}"; do
  for b in "${second[@]}"; do
    n=$((n + 1))
    [ $n -gt 492 ] && break 2
    id=$(printf 'f%03d' $n)
    charts=0
    [ $((n % 12)) = 0 ] && charts=0-
    mirror=good
    [ $((n % 2)) = 0 ] && mirror=fast
    file=${mp3s[$((n % ${#mp3s[@]}))]}
    printf 'song\t%s\tmp3\t%s\t%s\t%s\t%s\t%s\t%s\t-\n' \
      "$id" "$file" "$a$b" "${singers[$((n % ${#singers[@]}))]}" "${a}集" "$mirror" "$charts" >> "$manifest"
  done
done

touch "$work/$stamp"
# Replace an earlier catalogue only when it is one of ours.
if [ -e "$dir" ]; then
  if [ -f "$dir/catalogue.tsv" ] || [ -z "$(ls -A "$dir")" ]; then
    rm -rf "$dir"
  else
    echo "demo catalogue: $dir exists and is not a demo catalogue; leaving it alone" >&2
    exit 1
  fi
fi
mv "$work" "$dir"
trap - EXIT
echo "demo catalogue: ready in $dir ($(grep -c '^song' "$dir/catalogue.tsv") songs)"
