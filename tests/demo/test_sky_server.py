"""The local sky server's own formats: GIF encoding, picture times, the endless video
stream. Run by CTest; needs ImageMagick (convert) and ffmpeg, both in scripts/packages.txt."""

import datetime
import importlib.machinery
import importlib.util
import os
import random
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "sky-server")
_loader = importlib.machinery.SourceFileLoader("sky_server", SCRIPT)
_spec = importlib.util.spec_from_loader("sky_server", _loader)
sky = importlib.util.module_from_spec(_spec)
_loader.exec_module(sky)


def ts_packets(data):
    for off in range(0, len(data), 188):
        yield data[off:off + 188]


def pes_pts(packet):
    """PTS of a packet that starts a PES with one, else None."""
    if not packet[1] & 0x40 or not packet[3] & 0x10:
        return None
    start = 4 + (1 + packet[4] if packet[3] & 0x20 else 0)
    p = packet[start:]
    if p[:3] != b"\x00\x00\x01" or not p[7] & 0x80:
        return None
    b = p[9:14]
    return ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1


class GifTest(unittest.TestCase):
    def test_decodes_as_drawn(self):
        palette = [(i, (i * 7) % 256, (i * 13) % 256) for i in range(256)]
        for case in range(12):
            rng = random.Random(case)
            # Up to 256 colours of noise: long enough to fill the code table and clear it.
            w, h, colours = rng.randrange(1, 200), rng.randrange(1, 200), rng.choice((1, 2, 5, 256))
            canvas = sky.Canvas(w, h)
            for i in range(w * h):
                canvas.pix[i] = rng.randrange(colours) if case % 2 else (i // 37) % colours
            decoded = subprocess.run(["convert", "gif:-", "rgb:-"], check=True, capture_output=True,
                                     input=sky.gif_bytes(canvas, palette)).stdout
            self.assertEqual(decoded, canvas.rgb(palette), "case %d (%dx%d)" % (case, w, h))


class PictureTimesTest(unittest.TestCase):
    def test_last_48_hours_hourly(self):
        now = datetime.datetime(2024, 5, 1, 12, 34)
        for _, _, code, _ in sky.INSTRUMENTS:
            times = sky.image_times(code, now)
            self.assertEqual(len(times), 48)
            self.assertTrue(all(b - a == datetime.timedelta(hours=1) for a, b in zip(times, times[1:])))
            self.assertLessEqual(times[-1], now)
            self.assertGreater(times[0], now - datetime.timedelta(hours=48))
            name = sky.image_name(code, 512, times[0])
            self.assertRegex(name, r"^\d{8}_\d{4}_%s_512\.gif$" % code)


class LiveStreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.media = sky.Media(cls.dir.name, lambda text: None)
        cls.media._make()
        if cls.media.error:
            raise RuntimeError(cls.media.error)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_runs_on_across_loops(self):
        n = len(self.media.segments)
        last_cc = {}
        previous_max = None
        for k in range(3 * n):
            video = []
            for packet in ts_packets(self.media.segment_bytes(k)):
                self.assertEqual(packet[0], 0x47)
                pid = ((packet[1] & 0x1F) << 8) | packet[2]
                if packet[3] & 0x10:
                    cc = packet[3] & 0x0F
                    if pid in last_cc:
                        self.assertEqual(cc, (last_cc[pid] + 1) % 16, "segment %d pid %d" % (k, pid))
                    last_cc[pid] = cc
                pts = pes_pts(packet)
                if pts is not None and pid == 0x100:
                    video.append(pts)
            # Each segment's pictures come after all of the one before, seams included.
            self.assertTrue(video)
            if previous_max is not None:
                self.assertGreater(min(video), previous_max, "segment %d" % k)
            previous_max = max(video)

    def test_live_window_moves_on(self):
        media = self.media
        media.started -= 100
        first = media.live_playlist().decode()
        media.started -= 10
        later = media.live_playlist().decode()
        seq = lambda text: int(text.split("#EXT-X-MEDIA-SEQUENCE:")[1].split()[0])
        self.assertEqual(seq(later) - seq(first), 5)
        self.assertNotIn("DISCONTINUITY", later)
        self.assertEqual(later.count("#EXTINF"), media.LIVE_WINDOW)


if __name__ == "__main__":
    unittest.main(verbosity=2)
