# Reads an OPML file as another feed reader would, with Python's own XML
# parser, and prints its title and one line per outline.
import email.utils
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "opml" and root.get("version") == "2.0", "not OPML 2.0"
created = email.utils.parsedate_to_datetime(root.find("head/dateCreated").text)
assert created.tzinfo is not None, "dateCreated has no zone"
print(root.find("head/title").text)
for outline in root.iter("outline"):
    print(repr((outline.get("type"), outline.get("text"), outline.get("title"), outline.get("xmlUrl"))))
