/* vips_fit OUT_DIR PHOTO...
 *
 * The peer of quillmere-bench-fit on libvips' C API, in one process: each JPEG is loaded with
 * the largest shrink-on-load (1, 2, 4, 8) that leaves the resampler at least 2x, fitted within
 * 2048 px by vips_resize with the Lanczos3 kernel to the size our fit gives, turned upright and
 * saved as a quality-90 4:2:0 JPEG in OUT_DIR/<photo file name>. Prints "<photo file name> <ms>"
 * for each photo (open to written file). The thread count comes from VIPS_CONCURRENCY. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vips/vips.h>

enum { FIT_LIMIT = 2048 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* One side fitted by the ratio, as our fit rounds it. */
static int fitted_side(int side, double ratio) {
  int fitted = (int)lround(side * ratio);
  return fitted < 1 ? 1 : fitted;
}

static int fit_one(const char *photo, const char *out) {
  VipsImage *header = vips_image_new_from_file(photo, NULL);
  if (header == NULL) return -1;
  const int width = header->Xsize, height = header->Ysize;
  g_object_unref(header);
  const int longest = width > height ? width : height;
  if (longest <= FIT_LIMIT) {
    vips_error("vips_fit", "%s needs no fit", photo);
    return -1;
  }
  const double ratio = (double)FIT_LIMIT / longest;
  const int target_w = fitted_side(width, ratio), target_h = fitted_side(height, ratio);
  int shrink = 1;
  for (int s = 2; s <= 8; s *= 2) {
    if ((longest + s - 1) / s < 2 * FIT_LIMIT) break;
    shrink = s;
  }

  VipsImage *loaded = NULL, *resized = NULL, *upright = NULL;
  int status = vips_jpegload(photo, &loaded, "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL, NULL);
  if (status == 0) {
    status = vips_resize(loaded, &resized, (double)target_w / loaded->Xsize, "vscale",
                         (double)target_h / loaded->Ysize, "kernel", VIPS_KERNEL_LANCZOS3, NULL);
  }
  if (status == 0) status = vips_autorot(resized, &upright, NULL);
  if (status == 0) {
    status = vips_jpegsave(upright, out, "Q", 90, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON, NULL);
  }
  if (upright != NULL) g_object_unref(upright);
  if (resized != NULL) g_object_unref(resized);
  if (loaded != NULL) g_object_unref(loaded);
  return status;
}

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc < 3) {
    fprintf(stderr, "usage: vips_fit OUT_DIR PHOTO...\n");
    return 2;
  }
  /* Every photo is read once: no operation cache. */
  vips_cache_set_max(0);
  for (int i = 2; i < argc; ++i) {
    const char *slash = strrchr(argv[i], '/');
    const char *name = slash != NULL ? slash + 1 : argv[i];
    char *out = g_build_filename(argv[1], name, NULL);
    const double start = now_ms();
    if (fit_one(argv[i], out) != 0) vips_error_exit("%s", argv[i]);
    printf("%s %.1f\n", name, now_ms() - start);
    fflush(stdout);
    g_free(out);
  }
  vips_shutdown();
  return 0;
}
