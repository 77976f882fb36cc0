/* Starts a program and reports, in milliseconds from just before its start, when its window
 * (found by title) is viewable and when that window first shows every one of the given colours;
 * the CPU time that the program and its subprocesses had used by then; and, after an idle pause,
 * their summed resident memory.
 * Usage: probe TITLE IDLE_SECONDS RRGGBB[,RRGGBB...] -- PROGRAM [ARGS...]
 * Output: one line "map_ms paint_ms rss_kib cpu_ms", or "fail ..." and status 1. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* kMaxColours sizes both the colour list and the seen flags in shows_colours; colours past the
   eighth are dropped while parsing. kTimeoutMs bounds the polling loop in main. */
enum { kMaxColours = 8, kTimeoutMs = 60000 };

/* CLOCK_MONOTONIC does not jump when the wall clock is set, so differences from start stay valid. */
static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* The window can vanish between XQueryTree and later requests such as XFetchName or XGetImage.
   Xlib's default handler would end the probe; returning 0 lets those calls report failure instead. */
static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

/* The first viewable window with that title (GTK's unmapped leader window may carry it too). */
static Window find_window(Display* display, Window parent, const char* title) {
  Window root_return, parent_return, *children = NULL, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = NULL;
    if (XFetchName(display, children[i], &name) && name != NULL) {
      XWindowAttributes attributes;
      if (strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
    /* Unnamed windows and non-matching windows are still descended into, since the titled window
       may sit below a frame. */
    if (!found) found = find_window(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

static int shows_colours(Display* display, Window window, const unsigned long* colours, int count) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
  /* The map check above is needed because XGetImage fails on an unmapped window; the whole window
     is grabbed on every poll. */
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                            AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  int seen[kMaxColours] = {0}, missing = count;
  for (int y = 0; y < image->height && missing > 0; ++y) {
    for (int x = 0; x < image->width && missing > 0; ++x) {
      /* Keeping the low 24 bits matches the RRGGBB values only on a visual that packs red, green
         and blue into bits 23-16, 15-8 and 7-0. On such a visual, a pixel showing colour f6f7f9
         compares equal to 0xF6F7F9. */
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFFul;
      /* A duplicated colour sets each of its entries from the same pixel, so duplicates do not
         keep missing above zero. */
      for (int i = 0; i < count; ++i) {
        if (!seen[i] && pixel == colours[i]) {
          seen[i] = 1;
          --missing;
        }
      }
    }
  }
  XDestroyImage(image);
  return missing == 0;
}

/* The pids of `root` and every process descended from it; returns their number. */
static int process_tree(pid_t root, pid_t* tree, int capacity) {
  /* The static arrays, about 512 KiB with a 4-byte pid_t, stay off the stack but make the function
     non-reentrant. */
  enum { kMax = 65536 };
  static pid_t pids[kMax], parents[kMax];
  int n = 0;
  DIR* proc = opendir("/proc");
  if (proc == NULL) return 0;
  for (struct dirent* entry; (entry = readdir(proc)) != NULL && n < kMax;) {
    /* atoi yields 0 for non-numeric entries such as "self", and those are skipped. */
    const pid_t pid = (pid_t)atoi(entry->d_name);
    if (pid <= 0) continue;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = fopen(path, "r");
    if (file == NULL) continue;
    char line[1024];
    if (fgets(line, sizeof line, file) != NULL) {
      /* The command name in parentheses may contain spaces or ')', so parsing starts after the
         last ')'. tail + 2 skips ") ", %*c skips the state, and %d reads the parent pid. */
      const char* tail = strrchr(line, ')');
      int ppid = 0;
      if (tail != NULL && sscanf(tail + 2, "%*c %d", &ppid) == 1) {
        pids[n] = pid;
        parents[n++] = (pid_t)ppid;
      }
    }
    fclose(file);
  }
  closedir(proc);
  int members = 0;
  /* The root is always a member, even when it was not seen in /proc. tree then works as a
     breadth-first queue: head walks it, appending every recorded child of each member until
     capacity is reached. */
  tree[members++] = root;
  for (int head = 0; head < members; ++head) {
    for (int i = 0; i < n && members < capacity; ++i) {
      if (parents[i] == tree[head]) tree[members++] = pids[i];
    }
  }
  return members;
}

/* VmRSS summed over the tree, in KiB. */
static long tree_rss_kib(pid_t root) {
  pid_t tree[4096];
  const int members = process_tree(root, tree, 4096);
  long total = 0;
  for (int i = 0; i < members; ++i) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)tree[i]);
    FILE* file = fopen(path, "r");
    if (file == NULL) continue;
    char line[256];
    long kib = 0;
    while (fgets(line, sizeof line, file) != NULL) {
      /* Kernel threads and zombies have no VmRSS line and add nothing. Processes that exit after
         the listing fail to open and are skipped at 324. */
      if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) total += kib;
    }
    fclose(file);
  }
  return total;
}

/* User and system CPU time used so far by the tree, in milliseconds. */
static double tree_cpu_ms(pid_t root) {
  pid_t tree[4096];
  const int members = process_tree(root, tree, 4096);
  unsigned long long ticks = 0;
  for (int i = 0; i < members; ++i) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)tree[i]);
    FILE* file = fopen(path, "r");
    if (file == NULL) continue;
    char line[1024];
    if (fgets(line, sizeof line, file) != NULL) {
      const char* tail = strrchr(line, ')');
      unsigned long long user = 0, system = 0;
      if (tail != NULL &&
          sscanf(tail + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) == 2) {
        ticks += user + system;
      }
    }
    fclose(file);
  }
  /* Example: 250 ticks at 100 ticks per second gives 2500 ms. */
  return (double)ticks * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

int main(int argc, char** argv) {
  /* PROGRAM sits at argv[5], so argv[4] must be "--" and at least six arguments are needed. */
  if (argc < 6 || strcmp(argv[4], "--") != 0) {
    fprintf(stderr, "usage: probe TITLE IDLE_SECONDS RRGGBB[,RRGGBB...] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* title = argv[1];
  const double idle_seconds = atof(argv[2]);
  unsigned long colours[kMaxColours];
  int count = 0;
  for (char* item = strtok(argv[3], ","); item != NULL && count < kMaxColours; item = strtok(NULL, ",")) {
    /* Base 16, so "f6f7f9" becomes 0xF6F7F9; an unparsable item gives 0. */
    colours[count++] = strtoul(item, NULL, 16);
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);

  /* start is taken before fork, so both times include fork and exec. */
  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    /* Its own process group lets kill(-child) at 407 also reach the program's subprocesses. */
    setpgid(0, 0);
    execvp(argv[5], argv + 5);
    /* When exec fails, the parent sees the exit at 388 and prints "fail exited". */
    _exit(127);
  }
  double map_ms = -1, paint_ms = -1, cpu_ms = -1;
  Window window = 0;
  while (paint_ms < 0 && now_ms() - start < kTimeoutMs) {
    if (waitpid(child, NULL, WNOHANG) == child) {
      printf("fail exited\n");
      return 1;
    }
    /* The window is looked up only until found; after that, an unmapped window just makes
       shows_colours return 0. */
    if (window == 0) {
      window = find_window(display, DefaultRootWindow(display), title);
      if (window != 0) map_ms = now_ms() - start;
    }
    if (map_ms >= 0 && shows_colours(display, window, colours, count)) {
      paint_ms = now_ms() - start;
      /* CPU is sampled at the moment of paint, before the idle pause; RSS is read only after it. */
      cpu_ms = tree_cpu_ms(child);
    }
    if (paint_ms < 0) usleep(1000);
  }
  long rss = -1;
  if (paint_ms >= 0) {
    usleep((useconds_t)(idle_seconds * 1e6));
    rss = tree_rss_kib(child);
  }
  kill(-child, SIGTERM);
  waitpid(child, NULL, 0);
  XCloseDisplay(display);
  if (paint_ms < 0) {
    /* map_ms stays -1 when no viewable window with the title appeared. */
    printf("fail timeout map_ms=%.1f\n", map_ms);
    return 1;
  }
  printf("%.1f %.1f %ld %.0f\n", map_ms, paint_ms, rss, cpu_ms);
  return 0;
}
