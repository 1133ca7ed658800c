#pragma once

#include <QString>

class Prompts;
class QWidget;
class VrmlBrowser;

// The largest side of a saved picture, in pixels.
inline constexpr int kMaxPictureSide = 8192;

// Reads a picture size typed as "640x480" (also with "X", "×" or "*", spaces around allowed):
// false unless both sides are whole numbers from 1 to kMaxPictureSide.
bool readPictureSize(const QString &text, int *width, int *height);

// "画像として保存": asks for the size (the browser's own to begin with) and a PNG file, then draws
// what the browser shows, with its camera and axes, through the off-screen renderer the converter
// uses, and writes the file whole or not at all. Each failure is told in a message.
void savePicture(VrmlBrowser &browser, Prompts &prompts, QWidget *parent);
