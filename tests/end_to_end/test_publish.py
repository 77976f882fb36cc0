"""Publishing a folder of real photos, and a publish that the service interrupts midway."""

import hashlib
import io

from PIL import Image

import quillmere_e2e as e2e


def publish(app, folder, name, position=None):
    """Fills the Create tab for folder and presses Publish."""
    app.queue_pick(folder)
    app.click(e2e.t("folders.pickSource"))
    app.wait_text(".card", str(folder))
    if position is not None:
        app.set_value(app.field(e2e.t("watermark.position")), position)
    app.set_value(app.field(e2e.t("publish.galleryName")), name)
    app.click(e2e.t("publish.run"))


class Publish(e2e.Scenario):
    def setUp(self):
        super().setUp()
        e2e.store_api_key(e2e.API_KEY)
        self.folder = e2e.pathlib.Path(e2e.tempfile_dir("photos"))
        self.photos = e2e.make_photo_folder(self.folder)
        self.originals = {h for n, h in e2e.hash_tree(self.folder).items() if n in self.photos}

    def test_publish_uploads_watermarked_copies_photo_by_photo(self):
        app = self.start()
        publish(app, self.folder, "Alice & Bob", position="auto")
        total = len(self.photos)

        # Progress moves photo by photo: every count seen is one of 0..total, never backwards.
        seen = []
        def finished():
            counts = [t for t in app.visible_texts(".progress") if "/" in t]
            if counts and (not seen or seen[-1] != counts[0]):
                seen.append(counts[0])
            return app.find(".gallery-result")
        app.wait_for(finished, "the gallery link", seconds=300)
        finished()  # the count shown with the link
        done = [int(c.split("/")[0].split()[-1]) for c in seen]
        self.assertEqual(done, sorted(done))
        self.assertEqual(seen[-1].strip().split()[-1], f"{total}/{total}")
        app.shot("published", focus=".gallery-result")

        log = [line.text for line in app.find(".log > *")]
        for name in self.photos:
            self.assertIn(e2e.t("publish.logUploaded", fileName=name), log)
        self.assertEqual(log[-1], e2e.t("publish.logFinished"))

        [gallery] = self.service.galleries()
        self.assertEqual(gallery["name"], "Alice & Bob")
        self.assertIn(e2e.t("publish.resultLabel"), app.one(".gallery-result").text)
        uploads = gallery["uploads"]
        self.assertEqual(len({u["fileName"] for u in uploads}), total)
        sizes = {}
        for index, upload in enumerate(uploads):
            photo = self.service.upload(gallery["id"], index, "photo")
            thumbnail = self.service.upload(gallery["id"], index, "thumbnail")
            self.assertNotIn(hashlib.sha256(photo).hexdigest(), self.originals, upload["fileName"])
            with Image.open(io.BytesIO(photo)) as image, Image.open(io.BytesIO(thumbnail)) as thumb:
                self.assertEqual((image.format, thumb.format), ("JPEG", "JPEG"), upload["fileName"])
                self.assertLessEqual(max(image.size), 1600, upload["fileName"])
                self.assertLess(max(thumb.size), max(image.size), upload["fileName"])
                sizes[upload["fileName"]] = image.size
        # The 2400 x 1600 JPEG is shrunk to the 1600 px long side, keeping its shape.
        alpha = next(name for name in sizes if name.startswith("alpha"))
        self.assertEqual(sizes[alpha], (1600, 1067))

    def test_interrupted_publish_shows_the_counts_then_the_error(self):
        self.service.script("POST", "/galleries/*/photos", [
            {"passThrough": True}, {"passThrough": True},
            {"status": 403, "body": '{"code":"photoLimitReached"}'}])
        app = self.start()
        publish(app, self.folder, "Cut short")
        notice = app.wait_text(".warning", e2e.t("publish.interruptedTitle"))
        [gallery] = self.service.galleries()
        self.assertIn(e2e.t("publish.interruptedBody", name="Cut short", uploaded=2, total=len(self.photos)),
                      notice.text)
        self.assertIn(e2e.t("publish.resultLabel"), notice.text)
        app.wait_text(".error", e2e.t("errors.photoLimitReached"))
        self.assertEqual(len(gallery["uploads"]), 2)
        self.assertEqual(app.find(".gallery-result"), [])
        app.shot("interrupted", focus=".warning")


if __name__ == "__main__":
    e2e.unittest.main()
