#!/usr/bin/env python3
"""Writes the greyed (disabled) form of every toolbox and symbol bar picture.

Each picture NAME.svg under src/app/icons/toolbox and src/app/icons/symbols
gets a NAME-disabled.svg: the same drawing with every colour turned to a
grey of its brightness, lifted toward the button face so the picture reads
as unavailable. Run it after changing a picture; with --check it only
reports pictures whose greyed form is missing or out of date (exit 1).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = [ROOT / 'src/app/icons/toolbox', ROOT / 'src/app/icons/symbols']
HEX = re.compile(r'#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b')
# Colours must be written as #rgb or #rrggbb so that none escapes greying.
PAINT = re.compile(r'\b(fill|stroke|stop-color|color)="([^"]*)"')
DERIVED_NOTE = '<!-- Greyed form, written by scripts/derive_disabled_pictures.py: do not edit. -->\n'


def grey(match):
    digits = match.group(1)
    if len(digits) == 3:
        digits = ''.join(c * 2 for c in digits)
    red, green, blue = (int(digits[i:i + 2], 16) for i in (0, 2, 4))
    brightness = 0.299 * red + 0.587 * green + 0.114 * blue
    # Dark ink becomes a mid grey, light fills nearly the face's grey.
    level = round(110 + brightness * 0.55)
    return '#{0:02x}{0:02x}{0:02x}'.format(level)


def derive(text, source):
    for attribute, value in PAINT.findall(text):
        if value not in ('none', 'transparent') and not HEX.fullmatch(value):
            raise ValueError(f'{source}: {attribute}="{value}" is not a #rgb or #rrggbb colour')
    lines = HEX.sub(grey, text).splitlines(keepends=True)
    # The note goes after the XML declaration, before the drawing's own comment.
    at = 1 if lines and lines[0].startswith('<?xml') else 0
    return ''.join(lines[:at]) + DERIVED_NOTE + ''.join(lines[at:])


def main():
    check = '--check' in sys.argv[1:]
    stale = []
    for folder in FOLDERS:
        for source in sorted(folder.glob('*.svg')):
            if source.stem.endswith('-disabled'):
                continue
            target = source.with_name(source.stem + '-disabled.svg')
            wanted = derive(source.read_text(encoding='utf-8'), source.name)
            current = target.read_text(encoding='utf-8') if target.exists() else None
            if current == wanted:
                continue
            stale.append(target.relative_to(ROOT))
            if not check:
                target.write_text(wanted, encoding='utf-8')
    for path in stale:
        print(('out of date: ' if check else 'wrote ') + str(path))
    return 1 if check and stale else 0


if __name__ == '__main__':
    sys.exit(main())
