/* psnr REFERENCE IMAGE
 *
 * Prints the PSNR in dB of IMAGE against REFERENCE over their RGB samples (8-bit scale), or
 * "inf" when they are equal. Images of different sizes are refused. */
#include <math.h>
#include <stdio.h>

#include <vips/vips.h>

static VipsImage *rgb(VipsObject *scope, const char *path) {
  VipsImage *in = vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, NULL);
  if (in == NULL) return NULL;
  vips_object_local(scope, in);
  VipsImage *out = NULL;
  if (vips_extract_band(in, &out, 0, "n", 3, NULL) != 0) return NULL;
  vips_object_local(scope, out);
  return out;
}

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc != 3) {
    fprintf(stderr, "usage: psnr REFERENCE IMAGE\n");
    return 2;
  }
  VipsObject *scope = VIPS_OBJECT(vips_image_new());
  VipsImage *a = rgb(scope, argv[1]), *b = rgb(scope, argv[2]);
  if (a == NULL || b == NULL) vips_error_exit(NULL);
  if (a->Xsize != b->Xsize || a->Ysize != b->Ysize) {
    vips_error_exit("%s is %dx%d, %s is %dx%d", argv[1], a->Xsize, a->Ysize, argv[2], b->Xsize, b->Ysize);
  }
  VipsImage *diff = NULL, *squared = NULL;
  double mse = 0.0;
  if (vips_subtract(a, b, &diff, NULL) != 0) vips_error_exit(NULL);
  vips_object_local(scope, diff);
  if (vips_multiply(diff, diff, &squared, NULL) != 0) vips_error_exit(NULL);
  vips_object_local(scope, squared);
  if (vips_avg(squared, &mse, NULL) != 0) vips_error_exit(NULL);
  if (mse == 0.0) {
    printf("inf\n");
  } else {
    printf("%.2f\n", 10.0 * log10(255.0 * 255.0 / mse));
  }
  g_object_unref(scope);
  vips_shutdown();
  return 0;
}
