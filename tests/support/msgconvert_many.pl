#!/usr/bin/perl -w
# Converts many .msg files the way Debian's msgconvert converts one, in one perl: loading
# Email::Outlook::Message and what it pulls in is most of msgconvert's time, and the tests convert
# thousands of files. Each file goes through the same calls msgconvert makes
# (Email::Outlook::Message->new($file, '')->to_email_mime->as_string, printed to a plain file handle),
# with perl's -w as msgconvert has it, so its bytes are the ones "msgconvert --outfile" writes.
#
# Usage: msgconvert_many.pl OUTDIR < PATHS
#
# PATHS are the .msg files, each followed by a NUL byte. The N-th file (from 0) is written to OUTDIR/N.eml,
# and whatever msgconvert would print on its standard error for it (warnings, the error that stopped it)
# to OUTDIR/N.err. When a file is done a line "N STATUS" follows on standard output: 0 when it converted,
# else the exit status msgconvert's error would give (perl's for an uncaught die). A file that fails
# leaves no .eml; the next one is converted all the same.
use strict;
use Email::Outlook::Message;

my $dir = shift or die "Usage: msgconvert_many.pl OUTDIR < PATHS\n";
my @files = do {
    local $/ = "\0";
    map { chomp; $_ } <STDIN>;
};
$| = 1;

for my $n (0 .. $#files) {
    my $file = $files[$n];
    my $err = '';
    my $status = 0;
    {
        local $SIG{__WARN__} = sub { $err .= $_[0] };
        my $ok = eval {
            my $text = Email::Outlook::Message->new($file, '')->to_email_mime->as_string;
            open my $out, '>', "$dir/$n.eml" or die "Can't open $dir/$n.eml for writing: $!";
            print $out $text;
            close $out;
            1;
        };
        unless ($ok) {
            $err .= $@ eq '' ? "Died" : $@;
            $status = ($! + 0) || ($? >> 8) || 255;
            unlink "$dir/$n.eml";
        }
    }
    if ($err ne '') {
        open my $log, '>', "$dir/$n.err" or die "Can't open $dir/$n.err for writing: $!";
        print $log $err;
        close $log;
    }
    print "$n $status\n";
}
