# Shell helpers for the throw-away servers of the tests and the demo (sourced, POSIX sh).

# stop_pidfile PIDFILE NAME TENTHS: stops the process of PIDFILE, only while it still is
# NAME; SIGTERM, up to TENTHS tenths of a second, then SIGKILL.
stop_pidfile() {
    [ -f "$1" ] || return 0
    _pid=$(cat "$1")
    if [ -n "$_pid" ] && kill -0 "$_pid" 2>/dev/null \
        && grep -q "$2" "/proc/$_pid/cmdline" 2>/dev/null; then
        kill -TERM "$_pid"
        _i=0
        while kill -0 "$_pid" 2>/dev/null && [ $_i -lt "$3" ]; do
            sleep 0.1; _i=$((_i + 1))
        done
        if kill -0 "$_pid" 2>/dev/null; then
            kill -KILL "$_pid" 2>/dev/null || true
        fi
    fi
    rm -f "$1"
}

# free_port: a loopback TCP port nobody listens on right now.
free_port() {
    perl -MIO::Socket::INET -e \
        'my $s = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0, Proto => "tcp") or die; print $s->sockport, "\n";'
}

# svdrp_greets PORT: succeeds once a client gets a VDR's SVDRP greeting on the port.
svdrp_greets() {
    perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $ARGV[0],
                                      Proto => "tcp", Timeout => 1) or exit 1;
        $s->timeout(2);
        my $line = <$s>;
        print $s "QUIT\n";
        exit(defined $line && $line =~ /^220 .*SVDRP/ ? 0 : 1);' "$1" 2>/dev/null
}
