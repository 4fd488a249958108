#!/usr/bin/perl
# Prints every sheet and every cell of an .xls workbook, as an independent
# reader sees them, one line each (UTF-8):
#   sheet<TAB>name
#   cell<TAB>row<TAB>column<TAB>value
# Backslashes, tabs, line feeds and carriage returns in names and values are
# written \\, \t, \n and \r. Exit status 2 when the workbook cannot be read.
use strict;
use warnings;
use Spreadsheet::ParseExcel;

binmode STDOUT, ':encoding(UTF-8)';

sub escape {
    my ($s) = @_;
    $s = '' unless defined $s;
    # The reader hands UTF-16 text over unit by unit; join surrogate pairs
    # into the characters they stand for.
    $s =~ s/([\x{D800}-\x{DBFF}])([\x{DC00}-\x{DFFF}])/chr(0x10000 + ((ord($1) - 0xD800) << 10) + (ord($2) - 0xDC00))/ge;
    $s =~ s/\\/\\\\/g;
    $s =~ s/\t/\\t/g;
    $s =~ s/\n/\\n/g;
    $s =~ s/\r/\\r/g;
    return $s;
}

my $path = shift @ARGV or die "usage: xls_dump.pl FILE\n";
my $parser = Spreadsheet::ParseExcel->new();
my $workbook = $parser->parse($path);
if (!defined $workbook) {
    print STDERR 'cannot read ', $path, ': ', $parser->error(), "\n";
    exit 2;
}
for my $sheet ($workbook->worksheets()) {
    print "sheet\t", escape($sheet->get_name()), "\n";
    my ($rmin, $rmax) = $sheet->row_range();
    for my $r ($rmin .. $rmax) {
        # Only the cells that exist: a sheet may reach row 65535, column 255.
        my $row = $sheet->{Cells}[$r] or next;
        for my $c (0 .. $#$row) {
            my $cell = $row->[$c];
            next unless defined $cell;
            print "cell\t$r\t$c\t", escape($cell->type() eq "Text" ? $cell->value() : $cell->unformatted()), "\n";
        }
    }
}
