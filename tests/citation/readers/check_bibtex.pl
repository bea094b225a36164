#!/usr/bin/perl
# Reads a BibTeX file with Text::BibTeX (btparse, the parser biber uses) and
# prints one line per entry: its key, then each field as name=value. Exits
# non-zero on any error or warning, which btparse writes to standard error
# itself; they are caught by pointing standard error at a file first.
use strict;
use warnings;
use File::Temp qw(tempfile);
use Text::BibTeX;

binmode(STDOUT, ':raw');
my ($path) = @ARGV;
die "usage: check_bibtex.pl FILE\n" unless defined $path;

my ($log, $log_path) = tempfile(UNLINK => 1);
open(my $saved_stderr, '>&', \*STDERR) or die "cannot save stderr: $!";
open(STDERR, '>&', $log) or die "cannot redirect stderr: $!";
my $problems = 0;
local $SIG{__WARN__} = sub { print STDERR @_; };

my $file = Text::BibTeX::File->new($path) or die "cannot open $path";
while (my $entry = Text::BibTeX::Entry->new($file)) {
    if (!$entry->parse_ok) {
        print STDERR "an entry did not parse\n";
        $problems++;
        next;
    }
    print $entry->key, "\n";
    for my $field ($entry->fieldlist) {
        print "  $field=", $entry->get($field), "\n";
    }
}

open(STDERR, '>&', $saved_stderr) or die "cannot restore stderr: $!";
open(my $read_log, '<', $log_path) or die "cannot read $log_path: $!";
my $messages = do { local $/; <$read_log> };
if ($messages ne '' || $problems) {
    print STDERR $messages;
    exit 1;
}
exit 0;
