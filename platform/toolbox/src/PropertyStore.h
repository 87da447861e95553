// Bytes stored under a creator and a tag: the properties of controls and windows.
#pragma once

#include <Toolbox/Toolbox.h>

#include <map>
#include <utility>
#include <vector>

using PropertyStore = std::map<std::pair<OSType, OSType>, std::vector<UInt8>>;

// The property calls' common work on a store (ControlData.cpp).
OSStatus TBPropertySet(PropertyStore& store, OSType creator, OSType tag, ByteCount size, const void* data);
OSStatus TBPropertyGet(const PropertyStore& store, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                       void* buffer);
OSStatus TBPropertySize(const PropertyStore& store, OSType creator, OSType tag, ByteCount* size);
OSStatus TBPropertyRemove(PropertyStore& store, OSType creator, OSType tag);
