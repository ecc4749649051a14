// Interface ids of the stand-in's interfaces, with the platform's values.
#include <windows.h>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {
    0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

const IID& IUnknown::Iid() {
    return IID_IUnknown;
}
const IID& IDispatch::Iid() {
    return IID_IDispatch;
}
const IID& ISequentialStream::Iid() {
    return IID_ISequentialStream;
}
const IID& IStream::Iid() {
    return IID_IStream;
}
