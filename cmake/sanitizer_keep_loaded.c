/* Sanitizer builds only: libraries loaded at run time stay loaded to the
 * end, so LeakSanitizer can name the library a leak comes from and
 * scripts/lsan.supp can suppress it by that name. The GL driver is
 * otherwise unloaded at exit, and what it keeps shows as "<unknown
 * module>", which no suppression can match. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
