#!/usr/bin/perl
# Writes, with an Excel writer independent of ours, the workbooks the reader
# tests read, into the directory given:
#   wordlist.xls  a word list on the first of two sheets: header row, numbers,
#                 Chinese and IPA texts, dates and times, empty cells,
#                 control characters
#   big.xls       10,000 rows of number, gloss, transcription
#   empty.xls     an empty first sheet before a filled one
#   offset.xls    a sheet whose only cell is at row 3, column 2
#   date1904.xls  a date in the 1904 date system
#   strings.xls   3,000 texts, enough for the writer to cut some of them
#                 where its records end
#   longtext.xls  a text of 9,000 Chinese characters among short ones
#   formulas.xls  numbers, texts, a truth value, an error and an empty text
#                 computed by formulas, with their last results stored
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

my $dir = shift @ARGV or die "usage: xls_fixtures.pl DIR\n";

sub workbook {
    my ($name) = @_;
    my $wb = Spreadsheet::WriteExcel->new("$dir/$name") or die "cannot create $dir/$name: $!\n";
    return $wb;
}

{
    my $wb = workbook('wordlist.xls');
    my $ws = $wb->add_worksheet('词表');
    my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
    my $time = $wb->add_format(num_format => 'hh:mm:ss');
    my $datetime = $wb->add_format(num_format => 'yyyy-mm-dd hh:mm:ss');
    my $decimals = $wb->add_format(num_format => '0.00');
    my @header = ('编号', '汉语', '记音', '备注');
    $ws->write_string(0, $_, $header[$_]) for 0 .. 3;
    $ws->write_number(1, 0, 1);
    $ws->write_string(1, 1, '水');
    $ws->write_string(1, 2, 'ʂuei214；ʂui214（文）');
    $ws->write_string(1, 3, "口语\n常用");
    $ws->write_number(2, 0, 12.7);
    $ws->write_string(2, 1, '鼻子');
    $ws->write_string(2, 2, 'pi̤³⁵ m̩˨˩ tsɿ̃0');
    # row 2, column 3 stays empty
    $ws->write_string(3, 0, '12a');
    $ws->write_string(3, 1, "a\x{01}b\tc\x{7F}");
    $ws->write_date_time(3, 2, '2024-01-05T', $date);
    $ws->write_number(3, 3, 1234.5, $decimals);
    $ws->write_number(4, 0, 4);
    $ws->write_string(4, 1, "\x{20000}\x{2A6D6}");
    $ws->write_date_time(4, 2, 'T13:30:00', $time);
    $ws->write_date_time(4, 3, '2024-01-05T13:30:00', $datetime);
    $ws->write_blank(5, 1, $date);
    $ws->write_number(5, 0, 0);

    my $other = $wb->add_worksheet('Other');
    $other->write_string($_, 5, 'elsewhere') for 0 .. 20;
    $wb->close();
}

{
    my $wb = workbook('big.xls');
    my $ws = $wb->add_worksheet('big');
    for my $r (0 .. 9999) {
        $ws->write_number($r, 0, $r + 1);
        $ws->write_string($r, 1, "词$r");
        $ws->write_string($r, 2, "ka${r}55");
    }
    $wb->close();
}

{
    my $wb = workbook('empty.xls');
    $wb->add_worksheet('空');
    my $ws = $wb->add_worksheet('full');
    $ws->write_string(0, 0, 'not the first sheet');
    $wb->close();
}

{
    my $wb = workbook('offset.xls');
    my $ws = $wb->add_worksheet('offset');
    $ws->write_string(3, 2, 'x');
    $wb->close();
}

{
    my $wb = workbook('date1904.xls');
    $wb->set_1904();
    my $ws = $wb->add_worksheet('d');
    $ws->write_date_time(0, 0, '2024-01-05T', $wb->add_format(num_format => 'yyyy-mm-dd'));
    $wb->close();
}

{
    my $wb = workbook('strings.xls');
    my $ws = $wb->add_worksheet('strings');
    $ws->write_string($_, 0, "词$_ ʂuei˥˩ " x ($_ % 5 + 1)) for 0 .. 2999;
    $wb->close();
}

{
    my $wb = workbook('longtext.xls');
    my $ws = $wb->add_worksheet('long');
    $ws->write_string($_, 0, "short $_") for 0 .. 99;
    $ws->write_string(0, 1, join('', map { chr(0x4E00 + $_ % 5000) } 0 .. 8999));
    $ws->write_string(1, 1, 'after');
    $wb->close();
}

{
    my $wb = workbook('formulas.xls');
    my $ws = $wb->add_worksheet('formulas');
    $ws->write_number(0, 0, 1);
    $ws->write_formula($_, 0, '=A' . $_ . '+1', undef, $_ + 1) for 1 .. 3;
    # (This writer stores text results other than ASCII wrongly.)
    $ws->write_formula(0, 1, '="su"&"ei214"', undef, 'suei214');
    $ws->write_formula(1, 1, '=1=1', undef, 'TRUE');
    $ws->write_formula(2, 1, '=1/0', undef, '#DIV/0!');
    $ws->write_formula(3, 1, '=""', undef, '');
    $ws->write_formula(4, 1, '=REPT("x",300)', undef, 'x' x 300);
    $wb->close();
}
