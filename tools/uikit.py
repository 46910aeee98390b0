"""UI building blocks shared by the scene generators (tools/gen_megaramp.py, tools/gen_menu.py): rectangles,
labels, buttons and panels in the engine's scene format. Canvas units follow a 1280 x 720 reference screen."""


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def label(name, text, anchor, pos, size, font, color=(1, 1, 1), bold=True, align="MiddleCenter"):
    return {"name": name, "components": [
        rect(anchor, anchor, pos, size),
        {"type": "Text", "text": text, "fontSize": font, "fontStyle": "Bold" if bold else "Normal",
         "alignment": align, "color": list(color), "shadowColor": [0, 0, 0, 0.6]}]}


def button(name, text, anchor, pos, size, calls, color=(0.95, 0.55, 0.1), ident=None, font=30):
    b = {"name": name, "components": [
        rect(anchor, anchor, pos, size),
        {"type": "Image", "color": list(color), "cornerRadius": 12},
        {"type": "Button", "onClick": calls}],
        "children": [label("Label", text, (0.5, 0.5), (0, 0), size, font)]}
    if ident:
        b["id"] = ident
    return b


def panel(name, ident, title, color, children):
    return {"name": name, "id": ident, "active": False, "components": [
        rect((0, 0), (1, 1)), {"type": "Image", "color": [0, 0, 0, 0.55]}],
        "children": [{"name": "Card", "components": [
            rect((0.5, 0.5), (0.5, 0.5), (0, 0), (560, 440)),
            {"type": "Image", "color": list(color), "cornerRadius": 24}],
            "children": [label("Title", title, (0.5, 1), (0, -60), (520, 70), 46)] + children}]}


def image(name, anchor, pos, size, color=(1, 1, 1), sprite=None, ident=None, radius=0, fill=None, active=True,
          children=None, raycast=True):
    """An Image element; `fill` = "Horizontal" makes it a bar whose fill amount the code sets."""
    img = {"type": "Image", "color": list(color)}
    if sprite:
        img["sprite"] = sprite
    if radius:
        img["cornerRadius"] = radius
    if fill:
        img["imageType"] = "Filled"
        img["fillMethod"] = fill
        img["fillAmount"] = 0
    if not raycast:
        img["raycastTarget"] = False
    o = {"name": name, "components": [rect(anchor, anchor, pos, size), img]}
    if ident:
        o["id"] = ident
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def text(name, value, anchor, pos, size, font, ident, color=(1, 1, 1), bold=True, align="MiddleCenter"):
    """A label the code writes to (it carries an id)."""
    t = label(name, value, anchor, pos, size, font, color=color, bold=bold, align=align)
    t["id"] = ident
    return t


def stretch(name, color=(0, 0, 0, 0), ident=None, active=True, children=None, raycast=True):
    """An element covering its whole parent; with a see-through colour it only groups or blocks."""
    o = {"name": name, "components": [rect((0, 0), (1, 1)), {"type": "Image", "color": list(color)}]}
    if not raycast:
        o["components"][1]["raycastTarget"] = False
    if ident:
        o["id"] = ident
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o
