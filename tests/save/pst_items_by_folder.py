#!/usr/bin/python3
"""Lists every item of a PST as libpff's Python binding (pypff, an independent reader) sees it: one line
per item, its folder's path below the store's top folder ("Home Task"), its message class and its
subject (a contact's or list's display name when it has no subject), tab-separated, in folder order.

Usage: pst_items_by_folder.py PST"""
import sys

CLASS, SUBJECT, DISPLAY = 0x001A, 0x0037, 0x3001


def text_props(message):
    found = {}
    rs = message.get_record_set(0)
    for j in range(rs.get_number_of_entries()):
        e = rs.get_entry(j)
        if e.get_value_type() == 0x001F and e.get_entry_type() in (CLASS, SUBJECT, DISPLAY):
            found[e.get_entry_type()] = (e.get_data() or b"").decode("utf-16-le", errors="replace").rstrip("\0")
    return found


def walk(folder, names):
    for i in range(folder.get_number_of_sub_messages()):
        props = text_props(folder.get_sub_message(i))
        name = props.get(SUBJECT) or props.get(DISPLAY) or ""
        print("%s\t%s\t%s" % ("/".join(names[1:]), props.get(CLASS, ""), name))
    for i in range(folder.get_number_of_sub_folders()):
        sub = folder.get_sub_folder(i)
        walk(sub, names + [sub.get_name() or ""])


if __name__ == "__main__":
    import pypff

    pst = pypff.file()
    pst.open(sys.argv[1])
    walk(pst.get_root_folder(), [])
