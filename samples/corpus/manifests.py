"""extension.json: JSON, members, versions, products."""

import json

from archive import archive, Entry, folder
from cases import Case, good_entry, manifest, package

LONG = "a" * 255


def texts():
    """JSON itself."""
    plain = manifest()
    for name, text in (("indented", json.dumps(json.loads(plain), indent=4)),
                       ("crlf", json.dumps(json.loads(plain), indent=1).replace("\n", "\r\n")),
                       ("escapes", plain.replace("Example", "\\u0045xample")),
                       ("spaces-around", f" \n{plain}\n\t ")):
        yield Case("json-" + name, package(text=text))
    deep = "[" * 31 + "]" * 31
    yield Case("json-depth-32", package(text=plain[:-1] + f', "x": {deep}}}'), check=False)
    for name, text, reason in (
            ("empty", " ", "nothing in it"), ("cut", plain[:-1], "the closing brace is missing"),
            ("text", "hello", "no JSON"), ("array", "[]", "no object"), ("number", "1", "no object"),
            ("null", "null", "no object"), ("trailing", plain + "x", "something behind the end"),
            ("two-objects", plain + plain, "something behind the end"),
            ("trailing-comma", plain[:-1] + ",}", "a comma too many"),
            ("comment", "/* */" + plain, "a comment"),
            ("single-quotes", plain.replace('"', "'"), "single quotes"),
            ("byte-order-mark", "\ufeff" + plain, "a byte order mark"),
            ("utf16", plain.encode("utf-16"), "no UTF-8"),
            ("latin1", plain.replace("Example", "Ex\xe4mple").encode("latin-1"), "no UTF-8"),
            ("nul", plain + "\0", "NUL behind the end"),
            ("nul-in-name", plain.replace("Example", "Ex\\u0000mple"), "NUL in a string"),
            ("lone-surrogate", plain.replace("Example", "\\ud800"), "half a surrogate pair"),
            ("raw-newline", plain.replace("Example", "Ex\nmple"), "a raw line break in a string"),
            ("nan", plain.replace(": 1,", ": NaN,"), "NaN"),
            ("leading-zero", plain.replace(": 1,", ": 01,"), "a leading zero"),
            ("duplicate-key", plain[:-1] + ', "id": "com.example.b"}', "a key twice"),
            ("duplicate-escaped", plain[:-1] + ', "\\u0069d": "com.example.b"}', "a key twice"),
            ("duplicate-inside", plain.replace('{"name": "sketch"}',
                                               '{"name": "sketch", "name": "x"}'), "a key twice"),
            ("too-deep", plain[:-1] + f', "x": [{deep}]}}', "33 levels")):
        yield Case("json-" + name, package(text=text), "manifestInvalid", reason)
    yield Case("json-very-deep", archive([Entry("extension.json", "[" * 100_000, method=0)]),
               "manifestInvalid", "100,000 levels")
    padded = plain[:-1] + " " * ((1 << 20) - len(plain)) + "}"
    yield Case("limit-json-1-mib", archive([Entry("extension.json", padded, method=0)]))
    yield Case("over-json-1-mib", archive([Entry("extension.json", padded + " ", method=0)]),
               "packageTooLarge", "extension.json of more than 1 MiB")
    missing = "extension.json is missing"
    yield Case("no-manifest", archive([good_entry()]), "manifestInvalid", missing)
    yield Case("no-entries", archive([]), "manifestInvalid", missing)
    yield Case("manifest-is-a-folder", archive([folder("extension.json")]), "manifestInvalid",
               missing)
    yield Case("manifest-in-a-folder", archive([Entry("a/extension.json", plain)]),
               "manifestInvalid", missing)
    yield Case("manifest-in-upper-case", archive([Entry("EXTENSION.JSON", plain)]),
               "manifestInvalid", missing)


# member: values that are taken
TAKEN = {
    "id": ("a", "A_b-c.D", "1.2.3", LONG, "a.b-c_d"),
    "name": ("x", LONG, "Pinceaux d'été 🎨", "'; DROP TABLE extension; --"),
    "version": ("1", "0", "1.2", "1.2.3", "1.2.3.4", "2.0-beta.1", "1-a_b-c", "007.08",
                "1." + "9" * 61),
    "products": ([{"name": "sketch"}, {"name": "other"}], [{"name": "sketch", "minVersion": "17"}],
                 [{"name": "sketch", "minVersion": "17.2", "maxVersion": "17.2.0"}],
                 [{"name": "sketch", "maxVersion": "99"}]),
    "storeName": ("", "Example Store", LONG),
    "description": ("one\ntwo\ttabs\r\n", "x" * 10_000),
    "author": ("Example Author", ""),
    "license": ("CC0-1.0", ""),
    "homepage": ("https://example.com/a", "http://example.com/"),
    "updateUrl": ("https://example.com/feed.json", "http://127.0.0.1:8080/feed.json"),
    "requires": ([],),
    "requiresAccount": (False,),
}

# member: values that are refused with manifestInvalid; None: the member is missing
REFUSED = {
    "formatVersion": (None, "1", True, [1]),
    "id": (None, "", 7, "../x", "a/b", "a..b", ".a", "a-", "-a", "a b", "é", LONG + "a", "a\nb",
           "a@b", ["a"]),
    "name": (None, "", 7, "a\nb", "\x1b[31m", "\u0085", LONG + "a", {"en": "x"}),
    "version": (None, "", 1.0, "one", "1.", ".1", "1..2", "1.2.3.4.5", "v1.0", "1.0-", "1.0+build",
                "1.0-ä", " 1.0", "-1", "1" * 64),
    "products": (None, [], {}, "sketch", [1], [{}], [{"name": ""}], [{"name": "a" * 64}],
                 [{"name": 1}], [{"name": "sketch", "minVersion": "x"}],
                 [{"name": "sketch", "maxVersion": ""}], [{"name": "sketch", "minVersion": 17}],
                 [{"name": "sketch", "minVersion": "18", "maxVersion": "17"}]),
    "storeName": (LONG + "a", 1, "a\nb"),
    "description": ("\u0007", 1, "a\x1b[2Jb"),
    "author": ("a\tb", 1),
    "license": ("a\nb", ["MIT"]),
    "homepage": (1, "a\nb"),
    "updateUrl": ([], 1, "a\nb"),
    "requires": ({}, "gpu", [1]),
    "requiresAccount": ("true", 1, []),
}


def members():
    for member, values in TAKEN.items():
        for number, value in enumerate(values):
            yield Case(f"member-{member}-{number}", package(text=manifest(**{member: value})))
    for member, values in REFUSED.items():
        for number, value in enumerate(values):
            shown = json.dumps(value)
            yield Case(f"member-{member}-refused-{number}",
                       package(text=manifest(**{member: value})), "manifestInvalid",
                       f"{member} is missing" if value is None else f"{member}: {shown[:60]}")
    for number, value in enumerate((0, 2, 1.5, -1, 99999999999)):
        yield Case(f"format-version-{number}", package(text=manifest(formatVersion=value)),
                   "packageUnsupported", f"formatVersion {value}")
    yield Case("format-version-newer-with-other-members",
               package(text='{"formatVersion": 2, "content": []}'), "packageUnsupported",
               "a newer form is not judged by the rules of this one")
    for number, value in enumerate((["gpu"], ["gpu", "network"], [""])):
        yield Case(f"requires-{number}", package(text=manifest(requires=value)),
                   "packageUnsupported", "an ability that no core of this version has")


def fits():
    for name, products in (("other", [{"name": "other"}]), ("case", [{"name": "Sketch"}]),
                           ("too-new", [{"name": "sketch", "minVersion": "17.3"}]),
                           ("too-old", [{"name": "sketch", "maxVersion": "17.1.9"}]),
                           ("display-name", [{"name": "Sketch Pro"}])):
        yield Case("product-" + name, package(text=manifest(products=products)),
                   "noFittingProduct", f"made for {json.dumps(products)}, not for sketch 17.2",
                   check=True)


def stricter():
    """An install takes them; qpk check, for authors, does not."""
    for name, changed in (("markup-in-name", {"name": "<b>&amp;</b>"}),
                          ("unknown-member", {"colour": "blue"}),
                          ("misspelt-member", {"discription": "x"}),
                          ("unknown-member-of-product",
                           {"products": [{"name": "sketch", "min": "1"}]}),
                          ("homepage-without-scheme", {"homepage": "www.example.com"}),
                          ("homepage-script", {"homepage": "javascript:alert(1)"}),
                          ("update-address-in-clear",
                           {"updateUrl": "http://example.com/feed.json"}),
                          ("update-address-with-password",
                           {"updateUrl": "https://me:secret@example.com/feed.json"})):
        yield Case("author-" + name, package(text=manifest(**changed)), check=False)
    for name, path in (("ds-store", ".DS_Store"), ("thumbs", "a/Thumbs.db"),
                       ("desktop", "desktop.ini"), ("macosx", "__MACOSX/a"), ("git", ".git/config"),
                       ("svn", "a/.svn/entries"), ("hg", ".hg/store"), ("backup", "a.txt~")):
        yield Case("author-left-" + name, package(Entry(path, b"x")), check=False)


def cases():
    for group in (texts, members, fits, stricter):
        yield from group()
