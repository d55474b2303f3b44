#!/usr/bin/env bash
# Makes the start-up demo track: 40 s at 120 beats a minute with a kick on
# every beat, a bass line, a mid-range chord that swells and falls, and a
# noise hat on the off-beats, so every band of the analysis has something to
# follow. Synthesised by ffmpeg alone; the same bytes on every run.
# Usage: make_demo_track.sh [OUTPUT]  (default: assets/demarrage/brainwashing.mp3)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/assets/demarrage/brainwashing.mp3}"
mkdir -p "$(dirname "$out")"
len=40
rate=44100
# Kick: a falling 110 -> 45 Hz sine, a short decay on every beat (0.5 s).
kick="0.9*sin(2*PI*(45*mod(t,0.5)+65*(1-exp(-mod(t,0.5)*30))/30))*exp(-mod(t,0.5)*9)"
# Bass: a two-bar line, one note per beat, plucked.
bass="0.35*sin(2*PI*(55+18.4*gte(mod(t,4),1)+(-6.1)*gte(mod(t,4),2)+22.4*gte(mod(t,4),3))*t)*(0.4+0.6*exp(-mod(t,0.5)*4))"
# Mids: a minor chord that swells over 8 s.
mids="0.12*(sin(2*PI*220*t)+sin(2*PI*261.63*t)+sin(2*PI*329.63*t))*(0.5-0.5*cos(2*PI*t/8))"
# Highs: white noise on the off-beats (random() from a fixed state), high-passed below.
hats="0.5*(2*random(0)-1)*exp(-mod(t+0.25,0.5)*35)"
tmp="$(mktemp "${out}.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "aevalsrc=exprs='$kick':s=$rate:d=$len" \
  -f lavfi -i "aevalsrc=exprs='$bass':s=$rate:d=$len" \
  -f lavfi -i "aevalsrc=exprs='$mids':s=$rate:d=$len" \
  -f lavfi -i "aevalsrc=exprs='$hats':s=$rate:d=$len" \
  -filter_complex "[1]lowpass=f=300[b];[3]highpass=f=5000[h];[0][b][2][h]amix=inputs=4:normalize=0,afade=t=in:d=0.05,afade=t=out:st=$((len - 2)):d=2,volume=0.7,aformat=channel_layouts=stereo[a]" \
  -map "[a]" -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
  -c:a libmp3lame -b:a 160k -f mp3 "$tmp"
chmod 644 "$tmp"
mv "$tmp" "$out"
trap - EXIT
