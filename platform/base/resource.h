// Module resources: each loaded image registers the table of resources embedded into it
// (resources/resources.list) under its own handle; look-ups go by handle, type and numeric id.
#pragma once

#include "platform/com/com.h"

struct ResourceEntry {
  const wchar_t* type;  // "XSD", "REGISTRY", "TYPELIB", "DIALOG", "MENU", "ACCELERATOR", ...
  unsigned id;
  const unsigned char* data;
  size_t size;
};

void RegisterModuleResources(HMODULE module, const ResourceEntry* entries, size_t count);
void UnregisterModuleResources(HMODULE module);
// False when the module has no such resource.
bool FindModuleResource(HMODULE module, const wchar_t* type, unsigned id, const unsigned char** data, size_t* size);
// The loaded image with resources whose file is path (links resolved), or null.
HMODULE FindModuleWithResources(const char* path);

// The handle (image base) of the loaded image that holds the given address.
HMODULE ModuleHandleOf(const void* address);
// Full path of the image with that handle; empty when unknown.
const char* ModuleFileName(HMODULE module);
