"""The frame rules as written, read off the screen of the real saver frame by
frame: every 71st frame starts again from the file, and each frame between
turns the hue by 5 degrees. The numbers are written here, not read from the
saver's sources, so that a change of them there fails here."""
import time
import unittest

from limits import SAMPLED_LIMIT
from saver import Saver, bmp24, random_colours
from screen_sampler import blocks_picture, sample, turns

RELOAD_PERIOD = 71  # frames
HUE_STEP = 5        # degrees

RED = "ff0000"
# Its hue comes round to 351..354 at the 71st step and would wrap to 1..4 at a
# 72nd, a colour of no frame of the 71 (the check below makes sure).
PINK = "c8858b"
COLOURS = [RED, PINK]

CYCLES = 8             # cycles followed; the 71st frame must be caught in one at least
# A picture of about one colour for every seven pixels of the 1920 x 1080 frame:
# more than the saver turns colour by colour.
MANY_COLOURS = (640, 480)
SAMPLE_SECONDS = 4     # one run of the sampler


class FrameCycle(unittest.TestCase):
    def setUp(self):
        # Frame k of a cycle shows each colour after k steps, k = 1..71.
        self.frames = [turns(colour, HUE_STEP, RELOAD_PERIOD + 1) for colour in COLOURS]
        red, pink = self.frames
        # The fixture's own conditions: red tells the frames of a cycle apart;
        # its 71st colour is shown by no other frame, pink's 72nd by none.
        self.assertEqual(len(set(red[1:RELOAD_PERIOD + 1])), RELOAD_PERIOD)
        self.assertEqual(red[RELOAD_PERIOD + 1], red[1])
        self.assertNotIn(pink[RELOAD_PERIOD + 1], pink[1:RELOAD_PERIOD + 1])
        self.assertNotIn(pink[RELOAD_PERIOD], pink[1:RELOAD_PERIOD])

    def test_each_frame_of_a_71_frame_cycle_shows_and_no_other(self):
        # The saver turns a picture of few colours colour by colour, once it has
        # learnt them, and one of many colours pixel by pixel: both are followed.
        few, points = blocks_picture(COLOURS, 16)
        blocks, noise = [tuple(bytes.fromhex(c)) for c in COLOURS], random_colours(71, *MANY_COLOURS)

        def many(x, y):  # the same blocks at the top left, random colours around them
            return blocks[x // 16] if x < 32 and y < 16 else noise(x, y)
        pictures = [("few colours", few), ("many colours", bmp24(*MANY_COLOURS, many))]
        for name, picture in pictures:
            with self.subTest(picture=name):
                self.follow_cycles(picture, points)

    def follow_cycles(self, picture, points):
        red_frame = {colour: k for k, colour in enumerate(self.frames[0]) if 1 <= k <= RELOAD_PERIOD}
        allowed = [set(colours[1:RELOAD_PERIOD + 1]) for colours in self.frames]
        with Saver(picture).start() as saver:
            self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
            started, animated = time.monotonic(), False
            frames_seen, cycles, last, reads, changes = set(), 0, None, 0, 0
            recent = []  # the last frames seen, for a report
            while cycles < CYCLES:
                self.assertLess(time.monotonic() - started, SAMPLED_LIMIT,
                                "only %d cycles followed in %d s (%d screen reads, %d changes)" %
                                (cycles, SAMPLED_LIMIT, reads, changes))
                self.assertTrue(saver.running(), "the saver ended")
                seen, n = sample(SAMPLE_SECONDS, points)
                reads, changes = reads + n, changes + len(seen)
                for _, colours in seen:
                    # Until the first animated frame the screen shows what was there before.
                    animated = animated or all(c in a for c, a in zip(colours, allowed))
                    if not animated:
                        continue
                    for point, colour, a in zip(points, colours, allowed):
                        self.assertTrue(colour in a, "%s shows %s, a colour of no frame of a %d-frame cycle of %d "
                                        "degree steps; the frames before: %s" %
                                        (point, colour, RELOAD_PERIOD, HUE_STEP, recent))
                    frame = red_frame[colours[0]]
                    if last is not None and frame < last:
                        cycles += 1
                    if frame != last:
                        frames_seen.add(frame)
                        recent = recent[-7:] + [frame]
                    last = frame
            missing = sorted(set(range(1, RELOAD_PERIOD + 1)) - frames_seen)
            self.assertIn(RELOAD_PERIOD, frames_seen,
                          "no 71st frame in %d cycles; frames never seen: %s" % (cycles, missing))


if __name__ == "__main__":
    unittest.main()
