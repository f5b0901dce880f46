#!/usr/bin/env python3
"""NeoMutt completing an address through Rolvik's query.

Usage: neomutt_complete.py PROGRAM TEXT

Starts NeoMutt under a pseudo-terminal with query_command set to "PROGRAM --query %s", begins
a new message, types TEXT at the To: prompt and presses Ctrl+T (complete-query). Prints what
the prompt then holds, as NeoMutt drew it, and exits 0; exits 1 when NeoMutt drew no prompt.
"""
import os
import pty
import re
import select
import sys
import tempfile
import time


def main():
    program, text = sys.argv[1], sys.argv[2]
    home = tempfile.mkdtemp()
    mbox = os.path.join(home, 'mbox')
    open(mbox, 'w').close()
    rc = os.path.join(home, 'muttrc')
    with open(rc, 'w') as f:
        f.write('set query_command = "%s --query %%s"\n' % program)
        f.write('set spoolfile = "%s"\nset folder = "%s"\n' % (mbox, home))
        f.write('set quit = yes\nset header_cache = ""\n')
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM='xterm', HOME=home, LC_ALL='C.UTF-8')
        os.execvp('neomutt', ['neomutt', '-n', '-F', rc, '-f', mbox])
    seen = bytearray()

    def until(needle, seconds=15):
        end = time.time() + seconds
        while time.time() < end:
            if re.search(needle, bytes(seen)):
                return True
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    seen.extend(os.read(fd, 65536))
                except OSError:
                    return False
        return False

    ok = until(rb'NeoMutt')
    os.write(fd, b'm')
    ok = ok and until(rb'To: ')
    start = len(seen)
    os.write(fd, text.encode() + b'\x14')
    # The prompt is drawn again once the query has answered.
    ok = ok and until(rb'<[^>]*@[^>]*>', 30)
    drawn = re.sub(rb'\x1b(\[[0-9;?]*[A-Za-z]|\([A-Z0-9])', b'\n', bytes(seen[start:]))
    os.write(fd, b'\x07\x07')
    time.sleep(0.3)
    os.write(fd, b'q')
    time.sleep(0.3)
    try:
        os.kill(pid, 9)
    except OSError:
        pass
    os.waitpid(pid, 0)
    lines = [l.strip() for l in drawn.decode('utf-8', 'replace').split('\n') if '@' in l]
    if not ok or not lines:
        print(drawn.decode('utf-8', 'replace'))
        return 1
    print(lines[-1])
    return 0


if __name__ == '__main__':
    sys.exit(main())
