#pragma once

// Qt's Fusion style draws a group box's frame from a picture among its resources, loaded by file name
// alone. A picture loaded that way asks every image format plug-in installed whether it reads the format,
// so the first group box painted loads them all (JPEG, GIF, ICO and the JPEG library) for a PNG that Qt
// reads itself. The picture is read here with its format named, and left where QPixmap's loading by file
// name finds it first: its cache. Should a version of Qt look for it under another key, the picture is
// loaded as before.

// Once per program, for the Fusion style only; later calls do nothing.
void PreloadStylePictures();
