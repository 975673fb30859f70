#!/usr/bin/env python3
"""Frames per second of our encoder layer against the ffmpeg program.

Both encode the same 200 raw BGRA frames at 1280x720 with the same option text
(the MP4 and HD H.264 profiles). ffmpeg gets them through a pipe, and, since
reading a pipe of 3.7 MB frames can be what limits it, also from a file
(-stream_loop); the ratio against the file is the fair one. Build the bench in
Release first:

  cmake -S . -B build/encoder-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BENCH=ON -DZR_TESTS=OFF
  cmake --build build/encoder-bench --target encoder_bench
  bench/platform/encoder/compare_with_ffmpeg.py build/encoder-bench/bench/encoder_bench
"""
import json
import re
import shlex
import subprocess
import sys
import tempfile
import time
from pathlib import Path

WIDTH, HEIGHT, FRAMES, DISTINCT = 1280, 720, 200, 25
PROFILES = {
    "BM_Mp4": ' -q:v 0 -f mp4 -c:v mpeg4 -r 25/1 -vf "scale=1280:720" -t 00:00:08.000 -aspect 16:9',
    "BM_HdH264": ' -q:v 0 -f mp4 -c:v libx264 -r 25/1 -vf "scale=1280:720" -t 00:00:08.000 -aspect 16:9 -threads 8',
}
RUNS = 3


def our_fps(bench, name):
    out = subprocess.run([bench, f"--benchmark_filter=^{name}/", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["fps"]


def ffmpeg_fps(raw, options, work, piped):
    frame_bytes = WIDTH * HEIGHT * 4
    source = ["-i", "-"] if piped else ["-stream_loop", "-1", "-i", str(raw)]
    # ffmpeg would pick 4:4:4 for BGRA input; our layer takes 4:2:0 where the encoder has it.
    cmd = (["ffmpeg", "-hide_banner", "-nostats", "-benchmark", "-f", "rawvideo", "-pix_fmt", "bgra",
            "-s", f"{WIDTH}x{HEIGHT}", "-r", "25/1"] + source
           + shlex.split(options) + ["-pix_fmt", "yuv420p", "-y", str(work / "ffmpeg.mp4")])
    started = time.perf_counter()
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE if piped else subprocess.DEVNULL,
                            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    if piped:
        data = memoryview(raw.read_bytes())
        try:
            for i in range(FRAMES):
                k = i % DISTINCT
                proc.stdin.write(data[k * frame_bytes:(k + 1) * frame_bytes])
        except BrokenPipeError:
            pass  # -t reached
        proc.stdin.close()
    err = proc.stderr.read().decode(errors="replace")
    proc.wait()
    elapsed = time.perf_counter() - started
    if proc.returncode != 0:
        raise RuntimeError(err)
    m = re.search(r"rtime=([0-9.]+)s", err)
    return FRAMES / (float(m.group(1)) if m else elapsed)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/encoder-bench/bench/encoder_bench"
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        raw = work / "frames.raw"
        subprocess.run([bench, f"--write-raw={raw}"], check=True)
        print(f"{'profile':<10} {'ours':>7} {'ffmpeg file':>12} {'ratio':>6} {'ffmpeg pipe':>12} {'ratio':>6}  (fps)")
        for name, options in PROFILES.items():
            ours = max(our_fps(bench, name) for _ in range(RUNS))
            from_file = max(ffmpeg_fps(raw, options, work, False) for _ in range(RUNS))
            piped = max(ffmpeg_fps(raw, options, work, True) for _ in range(RUNS))
            print(f"{name[3:]:<10} {ours:7.1f} {from_file:12.1f} {ours / from_file:6.2f} "
                  f"{piped:12.1f} {ours / piped:6.2f}")


if __name__ == "__main__":
    main()
