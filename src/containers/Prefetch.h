#pragma once
// Asking memory for a line ahead of its use, for lookups and reads at scattered places whose waits
// should overlap rather than follow one another.

namespace marrowby {

// Asks memory for the line at p; changes nothing. GCC 12 drops a __builtin_prefetch in an inlined
// member that returns early on a condition (the trigger loader got no prefetch instruction at
// all), so on x86 the instruction is written out, where nothing removes it.
inline void prefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace marrowby
