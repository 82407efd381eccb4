#!/usr/bin/python3
"""Draws the signature window's artwork: the background (4001) and the six button faces
(4002-4008), as uncompressed 8-bit BMP files in src/ui/resources/bitmaps/.

The files are kept in the repository; run this only to change the artwork. Needs python3-pil and
the Nanum fonts (Debian: fonts-nanum) for the Hangul labels.
"""
import math
import pathlib

from PIL import Image, ImageDraw, ImageFont

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "ui" / "resources" / "bitmaps"
FONT = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"


def save(image, ident):
    # 256-colour palette image, written uncompressed with the palette as its colour table.
    image.convert("RGB").quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(
        OUT / f"{ident}.bmp", format="BMP")


def background():
    w, h = 358, 356
    image = Image.new("RGB", (w, h))
    px = image.load()
    for y in range(h):
        for x in range(w):
            # A soft blue-grey wash with a faint diagonal weave; tiles without seams because the
            # weave repeats across the picture's width and height.
            t = y / (h - 1)
            weave = 4 * math.sin(2 * math.pi * (x / w + y / h) * 3)
            r = int(214 - 18 * t + weave)
            g = int(226 - 14 * t + weave)
            b = int(238 - 8 * t + weave)
            px[x, y] = (r, g, b)
    save(image, 4001)


def face(label, fill, text, pressed=False, disabled=False):
    w, h = 100, 55
    image = Image.new("RGB", (w, h), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    top, bottom = fill
    for y in range(h):
        t = y / (h - 1)
        if pressed:
            t = 1 - t
        colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        draw.line([(0, y), (w - 1, y)], fill=colour)
    edge_light, edge_dark = ((70, 70, 70), (250, 250, 250)) if pressed else ((250, 250, 250), (70, 70, 70))
    draw.rectangle([0, 0, w - 1, h - 1], outline=(40, 40, 40))
    draw.line([(1, 1), (w - 2, 1)], fill=edge_light)
    draw.line([(1, 1), (1, h - 2)], fill=edge_light)
    draw.line([(1, h - 2), (w - 2, h - 2)], fill=edge_dark)
    draw.line([(w - 2, 1), (w - 2, h - 2)], fill=edge_dark)
    font = ImageFont.truetype(FONT, 15)
    box = draw.textbbox((0, 0), label, font=font)
    offset = 1 if pressed else 0
    x = (w - (box[2] - box[0])) // 2 - box[0] + offset
    y = (h - (box[3] - box[1])) // 2 - box[1] + offset
    draw.text((x, y), label, font=font, fill=(150, 150, 150) if disabled else text)
    return image


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    background()
    blue = ((120, 170, 230), (40, 90, 170))
    red = ((235, 140, 130), (170, 50, 45))
    green = ((150, 210, 150), (60, 130, 70))
    grey = ((215, 215, 215), (175, 175, 175))
    white = (255, 255, 255)
    save(face("취 소 (ESC)", red, white), 4002)
    save(face("취 소 (ESC)", red, white, pressed=True), 4003)
    save(face("확 인 (ENT)", blue, white), 4004)
    save(face("확 인 (ENT)", blue, white, pressed=True), 4005)
    save(face("확 인 (ENT)", grey, white, disabled=True), 4006)
    save(face("재시도", green, white), 4007)
    save(face("재시도", green, white, pressed=True), 4008)


if __name__ == "__main__":
    main()
