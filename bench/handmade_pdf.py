"""A PDF written object by object, for the documents bench/print_peers.py makes by hand."""
import zlib


class Pdf:
    """Objects 1 and 2 are the catalog and the page tree; every other object is added in turn
    and named by the number add() or stream() returns."""

    def __init__(self):
        self.objects = [None, None]
        self.pages = []

    def add(self, body):
        self.objects.append(body.encode() if isinstance(body, str) else body)
        return len(self.objects)

    def stream(self, entries, data, deflate=False):
        """A stream object: entries is its dictionary's text without the brackets or Length."""
        if isinstance(data, str):
            data = data.encode()
        if deflate:
            data = zlib.compress(data, 6)
            entries += " /Filter /FlateDecode"
        return self.add(f"<< {entries} /Length {len(data)} >>\nstream\n".encode() + data +
                        b"\nendstream")

    def page(self, content, resources="<< >>", size=(595, 842), extra=""):
        contents = self.stream("", content, deflate=True)
        self.pages.append(self.add(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {size[0]} "
                                   f"{size[1]}] /Resources {resources} /Contents {contents} 0 R"
                                   f"{extra} >>"))

    def write(self, path):
        self.objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
        kids = " ".join(f"{n} 0 R" for n in self.pages)
        self.objects[1] = f"<< /Type /Pages /Kids [{kids}] /Count {len(self.pages)} >>".encode()
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
        xref = len(out)
        out += f"xref\n0 {len(self.objects) + 1}\n0000000000 65535 f \n".encode()
        out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
        out += (f"trailer\n<< /Size {len(self.objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n"
                "%%EOF\n").encode()
        with open(path, "wb") as f:
            f.write(out)
        return path
