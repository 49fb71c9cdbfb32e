"""msgconvert's results for many .msg files from one perl (msgconvert_many.pl beside this file): a
msgconvert started for each file spends most of its time loading its module.

    for path, result in msgconvert_many.convert(paths):
        result.returncode, result.stdout, result.stderr

Each result is what "msgconvert --outfile - PATH" would give as a finished subprocess: the exit status (0
when the file converted), the message's bytes (empty when it failed) and what it printed on its standard
error (warnings, the error that stopped it). Results come in the order of the paths, each as soon as it is
converted.
"""
import os
import subprocess
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "msgconvert_many.pl")


def _read(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return b""
    os.remove(path)
    return data


def convert(paths):
    paths = list(paths)
    if not paths:
        return
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.Popen(["perl", SCRIPT, tmp], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            # The converter reads every path before it writes a line, so this cannot block on its output.
            try:
                proc.stdin.write(b"".join(os.fsencode(p) + b"\0" for p in paths))
                proc.stdin.close()
            except BrokenPipeError:  # it could not start: told below, file by file
                pass
            for n, path in enumerate(paths):
                line = proc.stdout.readline().split()
                if len(line) != 2 or line[0] != str(n).encode():
                    # The converter itself broke off (its own error is on our standard error): this file and
                    # the rest stand as failed.
                    message = ("msgconvert_many.pl stopped before %s (exit status %s)\n"
                               % (path, proc.wait())).encode()
                    for rest in paths[n:]:
                        yield rest, subprocess.CompletedProcess(["msgconvert", rest], 255, b"", message)
                    return
                cmd = ["msgconvert", "--outfile", "-", path]
                out = _read(os.path.join(tmp, "%d.eml" % n))
                err = _read(os.path.join(tmp, "%d.err" % n))
                if n == len(paths) - 1:
                    proc.wait()  # done before the last result: zip() never asks for more after it
                yield path, subprocess.CompletedProcess(cmd, int(line[1]), out, err)
        finally:
            for pipe in (proc.stdin, proc.stdout):
                try:
                    pipe.close()
                except OSError:  # what the converter never read
                    pass
            if proc.poll() is None:
                proc.kill()
            proc.wait()
