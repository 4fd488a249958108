#!/usr/bin/perl
# Writes, with an Excel writer independent of ours, the word lists the import
# tests read, into the directory given:
#   words.xls  a realistic word list: header row, numbers as numbers and
#              texts, duplicate numbers with equal and different glosses,
#              transcriptions stored as a number and as a date, a bad variant
#              beside a good one, a number with a superscript digit, numeric
#              glosses and memos, control characters, skipped rows
#   rows.xls   gloss, transcription and memo without a number column
#   conflicts.xls  three entries, then the same numbers with other glosses
#   empty.xls  an empty first sheet before a filled one
#   big.xls    10,000 good rows followed by 30 rows whose numbers are words
#   tones.xls  dialect notations: the neutral tone ⁰, tone numbers above five
#              and sandhi tones in subscript after the citation tone
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

my $dir = shift @ARGV or die "usage: wordlist_fixtures.pl DIR\n";

sub workbook {
    my ($name) = @_;
    my $wb = Spreadsheet::WriteExcel->new("$dir/$name") or die "cannot create $dir/$name: $!\n";
    return $wb;
}

{
    my $wb = workbook('words.xls');
    my $ws = $wb->add_worksheet('词表');
    my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
    my @rows = (
        # number, gloss, transcription, memo; undef leaves the cell empty
        ['编号', '汉语', '记音', '备注'],
        [1, '水', 'ʂuei214；ʂui214（文）', undef],
        [2, '天', 'tʰi55 xa33', '常用'],
        ['2', '天', 'tʰian55（文）', undef],
        [3, '地', 'ti51', undef],
        [3, '弟', 'ti51', undef],
        [4, '五', 55, undef],
        [5, '日', 'DATE', undef],
        [6, '山', 'san55；ka', undef],
        [12.7, '鼻子', 'pi35（口语）', undef],
        ['¹2', '二', 'ɚ51', undef],
        [undef, '跳过', 'ka55', undef],
        ['7a', '七', 'tɕʰi55', 12],
        [8, 100, 'pa55', "八\x{01}\tb\x{7F}"],
        [0, '零', 'liŋ35', undef],
        [9, '九', "tɕiou214\x{07}", undef],
    );
    for my $r (0 .. $#rows) {
        for my $c (0 .. 3) {
            my $v = $rows[$r][$c];
            next unless defined $v;
            if ($v eq 'DATE') {
                $ws->write_date_time($r, $c, '2024-01-05T', $date);
            } elsif ($v =~ /^-?[0-9.]+$/ && !($r == 3 && $c == 0)) {
                $ws->write_number($r, $c, $v);
            } else {
                $ws->write_string($r, $c, $v);
            }
        }
    }
    $wb->close();
}

{
    my $wb = workbook('rows.xls');
    my $ws = $wb->add_worksheet('rows');
    my @rows = (['汉语', '记音', '备注'], ['水', 'ʂuei214', '口语'], ['火', 'xuo214', undef], [undef, undef, undef],
                ['风', 'fəŋ55', undef]);
    for my $r (0 .. $#rows) {
        for my $c (0 .. 2) {
            $ws->write_string($r, $c, $rows[$r][$c]) if defined $rows[$r][$c];
        }
    }
    # Row 3 holds nothing but still counts as a row of the sheet.
    $ws->write_blank(3, 0, $wb->add_format(bold => 1));
    $wb->close();
}

{
    my $wb = workbook('conflicts.xls');
    my $ws = $wb->add_worksheet('conflicts');
    my @rows = ([1, 'a', 'ka55'], [2, 'b', 'kb55'], [3, 'c', 'kc55'],
                [1, 'x', 'ta55'], [2, 'y', 'tb55'], [3, 'z', 'tc55']);
    for my $r (0 .. $#rows) {
        $ws->write_number($r, 0, $rows[$r][0]);
        $ws->write_string($r, $_, $rows[$r][$_]) for 1 .. 2;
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
    my $wb = workbook('tones.xls');
    my $ws = $wb->add_worksheet('tones');
    my @rows = ([1, '尚', 'ʂaŋ⁰'], [2, '板上', 'pan⁰ʂaŋr²¹⁴'], [3, '马', 'ma⁶'], [4, '片儿', 'pʰianr⁵¹₅₅'],
                [5, '养', 'iaŋ²¹⁴₂₁；iaŋ²¹⁴'], [6, '天上', 'tʰiɛn⁵⁵₂₁ʂaŋ⁰'], [7, '上', '₂₁ʂaŋ⁰']);
    for my $r (0 .. $#rows) {
        $ws->write_number($r, 0, $rows[$r][0]);
        $ws->write_string($r, $_, $rows[$r][$_]) for 1 .. 2;
    }
    $wb->close();
}

{
    my $wb = workbook('big.xls');
    my $ws = $wb->add_worksheet('big');
    for my $r (0 .. 9999) {
        $ws->write_number($r, 0, $r + 1);
        $ws->write_string($r, 1, "词$r");
        $ws->write_string($r, 2, 'ka55');
    }
    for my $r (10000 .. 10029) {
        $ws->write_string($r, 0, "第$r");
        $ws->write_string($r, 1, '坏');
    }
    $wb->close();
}
