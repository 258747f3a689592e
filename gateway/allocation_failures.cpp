/*
 * The malloc-based hooks add to one per-thread counter that is never reset, so a caller can
 * compare readings taken before and after work on the same thread.
 */
#include "allocation_failures.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

namespace esf::gateway {
namespace {

thread_local size_t t_failures = 0;

void* Counted(void* block, size_t size) {
  // No block for no bytes is no failure.
  if (!block && size) ++t_failures;
  return block;
}

void* XmlAllocate(size_t size) { return Counted(std::malloc(size), size); }
// On failure the old block stays allocated and still belongs to the caller.
void* XmlReallocate(void* block, size_t size) { return Counted(std::realloc(block, size), size); }
void XmlFree(void* block) { std::free(block); }
char* XmlDuplicate(const char* text) {
  // Includes the terminator: "abc" takes 4 bytes.
  const size_t size = std::strlen(text) + 1;
  void* copy = XmlAllocate(size);
  return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

}  // namespace

// The free function goes first; 0 means libxml2 took all four.
bool CountAllocationFailures() { return xmlMemSetup(XmlFree, XmlAllocate, XmlReallocate, XmlDuplicate) == 0; }

size_t AllocationFailuresOnThisThread() { return t_failures; }

}  // namespace esf::gateway
