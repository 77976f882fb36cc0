"""The published gallery in the Manage tab: client picks and annotations from the service,
export with the conflict dialog, annotation download, unlock and delete."""

import quillmere_e2e as e2e
from test_publish import publish

CLIENT_PHOTOS = [
    {"id": "p1", "fileName": "alpha.jpg", "selected": True, "text": "Brighter, please",
     "audio": "voice-bytes", "audioExtension": "webm", "drawing": "drawing-bytes"},
    {"id": "p2", "fileName": "bravo.png", "selected": True},
    {"id": "p3", "fileName": "charlie.webp", "selected": False, "text": "Crop the left side"},
]


class Manage(e2e.Scenario):
    def setUp(self):
        super().setUp()
        e2e.store_api_key(e2e.API_KEY)
        self.source = e2e.pathlib.Path(e2e.tempfile_dir("source"))
        e2e.make_photo_folder(self.source, with_face=False)
        app = self.start()
        publish(app, self.source, "Alice & Bob")
        app.wait_for(lambda: app.find(".gallery-result"), "the gallery link", seconds=300)
        [gallery] = self.service.galleries()
        self.gallery_id = gallery["id"]
        self.service.add_client_photos(self.gallery_id, CLIENT_PHOTOS)

    def open_gallery(self):
        app = self.app
        app.click(e2e.t("tabs.manage"))
        app.click(e2e.t("galleries.refresh"))
        row = app.wait_text(".gallery-row", "Alice & Bob")
        app.wait_text(".gallery-row", "2/")
        row.click()
        app.wait_text(".gallery-row.active", "Alice & Bob")
        return row

    def export(self, folder=None):
        app = self.app
        if folder is not None:
            app.queue_pick(folder)
            app.click(e2e.t("selections.pickOutput"))
            app.wait_text(".card", str(folder))
        app.click(e2e.t("selections.run"))

    def wait_export_done(self):
        self.app.wait_for(lambda: self.app.enabled(self.app.button(e2e.t("selections.run"))), "the export to end")

    def test_export_conflicts_and_annotation_download(self):
        app = self.app
        before = e2e.hash_tree(self.source)
        self.open_gallery()
        app.shot("manage")

        output = e2e.pathlib.Path(e2e.tempfile_dir("export")) / "picked"
        output.mkdir()
        app.set_value(app.field(e2e.t("selections.additionalExtensions")), "cr2")
        self.export(output)
        app.wait_for(lambda: (output / "alpha.comment.txt").exists() and (output / "bravo.png").exists(),
                     "the exported files")
        self.wait_export_done()
        app.shot("exported", focus=".log")
        exported = e2e.hash_tree(output)
        self.assertEqual(sorted(exported), sorted([
            "alpha.jpg", "alpha.CR2", "bravo.png",
            "alpha.comment.txt", "alpha.annotation-audio.webm", "alpha.annotation-drawing.png"]))
        for name in ("alpha.jpg", "alpha.CR2", "bravo.png"):
            self.assertEqual(exported[name], before[name], name)
        self.assertEqual((output / "alpha.comment.txt").read_text(), "Brighter, please")
        self.assertEqual((output / "alpha.annotation-audio.webm").read_bytes(), b"voice-bytes")

        # Second export: Skip the first name asked about, Overwrite all the others.
        (output / "alpha.jpg").write_bytes(b"changed by the photographer")
        (output / "bravo.png").write_bytes(b"changed too")
        before_second = e2e.hash_tree(output)
        self.export()
        app.wait_text(".modal", e2e.t("selections.conflictTitle"))
        app.shot("conflict")
        asked = []
        while app.find(".modal"):
            text = app.find(".modal")[0].text
            asked.append(next(n for n in exported if e2e.t("selections.conflictBody", fileName=n) in text))
            choice = "selections.conflictSkip" if len(asked) == 1 else "selections.conflictOverwrite"
            app.click(e2e.t(choice), ".modal")
            app.wait_for(lambda: not app.find(".modal") or app.find(".modal")[0].text != text, "the next question")
        self.wait_export_done()
        self.assertEqual(sorted(asked), sorted(exported))
        after_second = e2e.hash_tree(output)
        self.assertEqual(after_second[asked[0]], before_second[asked[0]], "the skipped file changed")
        for name in asked[1:]:
            self.assertEqual(after_second[name], exported[name], name)
        self.assertEqual(e2e.hash_tree(self.source), before, "the source folder changed")

        # Annotation download: sidecars of both annotated photos next to the originals.
        app.click(e2e.t("selections.downloadAnnotations"))
        app.wait_for(lambda: (self.source / "charlie.comment.txt").exists(), "the sidecars")
        app.wait_for(lambda: app.enabled(app.button(e2e.t("selections.downloadAnnotations"))), "the download to end")
        after = e2e.hash_tree(self.source)
        added = set(after) - set(before)
        self.assertEqual(added, {"alpha.comment.txt", "alpha.annotation-audio.webm", "alpha.annotation-drawing.png",
                                 "charlie.comment.txt"})
        self.assertEqual((self.source / "charlie.comment.txt").read_text(), "Crop the left side")
        self.assertEqual({k: v for k, v in after.items() if k in before}, before)

    def test_unlock_and_delete_from_the_list(self):
        app = self.app
        self.service.lock(self.gallery_id)
        self.open_gallery()
        app.wait_text(".gallery-row", e2e.t("galleries.locked"))
        app.click(e2e.t("galleries.unlock"))
        app.wait_text(".modal", e2e.t("galleries.confirmUnlockTitle"))
        app.shot("confirm-unlock")
        app.click(e2e.t("galleries.unlock"), ".modal")
        app.wait_for(lambda: self.service.galleries()[0]["lockedAt"] is None, "the unlock on the service")
        app.wait_gone(".gallery-row", e2e.t("galleries.locked"))

        app.click(e2e.t("galleries.delete"), ".gallery-row")
        app.wait_text(".modal", e2e.t("galleries.confirmDeleteTitle"))
        app.shot("confirm-delete")
        app.click(e2e.t("galleries.delete"), ".modal")
        app.wait_for(lambda: self.service.galleries() == [], "the deletion on the service")
        app.wait_gone(".gallery-row", "Alice & Bob")
        self.assertTrue((self.source / "alpha.jpg").exists())


if __name__ == "__main__":
    e2e.unittest.main()
