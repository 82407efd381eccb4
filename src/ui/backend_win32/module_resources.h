#pragma once

#include <windows.h>

#include "ui/presentation/dib_image.h"

namespace orveka::ui::win32 {

// The module that carries the dialog resources: the DLL itself, or the program that links the
// library's objects together with the resources.
HMODULE resourceModule();

// Loads bitmap resource `id` of resourceModule into `image`; false (image untouched) when it is
// missing or not a bitmap the image takes.
bool loadBitmapResource(int id, DibImage& image);

}  // namespace orveka::ui::win32
